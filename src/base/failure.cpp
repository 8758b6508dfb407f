#include "base/failure.hpp"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace tessolv {
namespace {

// The reason is on stderr, so it leaves first: stdout may be a pipe that nobody reads any more, whose flush would
// otherwise end the process by SIGPIPE before the reason is written. Held on this thread, that signal only makes the
// flush fail, and the process ends as its caller meant.
void flush_reason_first() noexcept {
  std::fflush(stderr);
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
  std::fflush(stdout);
}

}  // namespace

void abort_process() noexcept {
  flush_reason_first();
  std::abort();
}

void exit_process(int status) noexcept {
  flush_reason_first();
  std::exit(status);
}

void abort_without_memory(const char* routine) noexcept {
  std::fprintf(stderr, "%s: out of memory.\n", routine);
  abort_process();
}

void abort_on_broken_contract(const char* condition, const char* module, int line, const char* routine) noexcept {
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", module, line, routine, condition);
  abort_process();
}

}  // namespace tessolv
