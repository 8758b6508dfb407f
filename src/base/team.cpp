#include "base/team.hpp"

#include <pthread.h>

// A serial build links no OpenMP runtime of its own; an OpenMP BLAS brings one, and then these are its routines. A
// Mach-O link would want every weak import present, so there a serial build leaves BLAS alone.
#if !TESSOLV_THREADS && defined(__ELF__)
#define TESSOLV_BLAS_RUNTIME 1
extern "C" {
[[gnu::weak]] int omp_get_max_threads();
[[gnu::weak]] void omp_set_num_threads(int threads);
}
#endif

namespace tessolv {
namespace {

// Set in the child only, while it has one thread.
std::atomic<bool> forked = false;

void mark_child() { forked.store(true, std::memory_order_relaxed); }

}  // namespace

// Once, and not at load: a process whose threads never start keeps its fork handlers as they were.
void watch_forks() { [[maybe_unused]] static const int registered = pthread_atfork(nullptr, nullptr, mark_child); }

bool forked_after_threads() { return forked.load(std::memory_order_relaxed); }

#if !TESSOLV_THREADS
// Inside another SerialBlas, or under a setting of 1, this asks the runtime once and changes nothing.
SerialBlas::SerialBlas() {
#ifdef TESSOLV_BLAS_RUNTIME
  if (omp_get_max_threads == nullptr || omp_set_num_threads == nullptr) return;
  if (const int threads = omp_get_max_threads(); threads > 1) {
    saved_ = threads;
    omp_set_num_threads(1);
  }
#endif
}

SerialBlas::~SerialBlas() {
#ifdef TESSOLV_BLAS_RUNTIME
  if (saved_ > 0) omp_set_num_threads(saved_);
#endif
}
#endif

}  // namespace tessolv
