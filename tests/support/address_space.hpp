// Makes large allocations fail for a while.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace tessolv::test {

class AddressSpaceLimit {
 public:
  // A sanitizer reserves terabytes of address space, and an emulator ignores the limit.
#if !defined(TESSOLV_SANITIZED) && defined(__x86_64__) && defined(__linux__)
  static constexpr bool works = true;
#else
  static constexpr bool works = false;
#endif

  // Lets the process grow by so many bytes.
  explicit AddressSpaceLimit(rlim_t headroom) {
    rlim_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    getrlimit(RLIMIT_AS, &usual_);
    const rlimit tight{pages * sysconf(_SC_PAGESIZE) + headroom, usual_.rlim_max};
    setrlimit(RLIMIT_AS, &tight);
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &usual_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit usual_{};
};

}  // namespace tessolv::test
