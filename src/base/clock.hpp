// The one clock of the library: monotonic wall time in seconds.
#pragma once

#include <chrono>

namespace tessolv {

// Seconds since an arbitrary origin.
inline double timer_tessolv_() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class Stopwatch {
 public:
  double seconds() const { return timer_tessolv_() - start_; }

 private:
  double start_ = timer_tessolv_();
};

}  // namespace tessolv
