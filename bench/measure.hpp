// What the benchmarks share.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>

#include "support/solver.hpp"

namespace tessolv::bench {

inline void must_run(benchmark::State& state, test::Solver& solver, int ido) {
  if (const int error = solver.run(ido)) state.SkipWithError(("error " + std::to_string(error)).c_str());
}

// How far the resident memory of the process rises above what it was at construction. Linux only; 0 elsewhere.
class PeakMemory {
 public:
  PeakMemory() {
    malloc_trim(0);                               // or earlier benchmarks' freed memory would be reused unseen
    std::ofstream("/proc/self/clear_refs") << 5;  // forgets the peak so far
    start_ = status("VmRSS:");
  }
  double megabytes() const { return (status("VmHWM:") - start_) / 1024; }

 private:
  static double status(const std::string& key) {
    std::ifstream file("/proc/self/status");
    std::string word;
    double kilobytes = 0;
    while (file >> word && word != key) continue;
    file >> kilobytes;
    return kilobytes;
  }
  double start_ = 0;
};

}  // namespace tessolv::bench
