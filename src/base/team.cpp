#include "base/team.hpp"

#if TESSOLV_THREADS
#include <pthread.h>

namespace tessolv {
namespace {

// Set in the child only, while it has one thread.
std::atomic<bool> forked = false;

void mark_child() { forked.store(true, std::memory_order_relaxed); }

}  // namespace

// Once, and not at load: a process that never opens a team keeps its fork handlers as they were.
void watch_forks() { [[maybe_unused]] static const int registered = pthread_atfork(nullptr, nullptr, mark_child); }

bool forked_after_team() { return forked.load(std::memory_order_relaxed); }

}  // namespace tessolv
#endif
