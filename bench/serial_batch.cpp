// A serial build as its users run it: one solve in each of several processes at once, in the environment as it is
// (less OMP_NUM_THREADS) and with OMP_NUM_THREADS=1. Each process is the program solve_cube on the serial library;
// `./dev bench` builds it and names it in TESSOLV_BENCH_SERIAL, and without that these cases are not offered. A batch
// takes the time of its slowest process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "measure.hpp"

extern char** environ;

namespace tessolv::bench {
namespace {

constexpr std::string_view threads_variable = "OMP_NUM_THREADS=";

// The environment of this process without OMP_NUM_THREADS, and with `setting` if there is one.
std::vector<std::string> environment_with(const char* setting) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (!std::string_view(*variable).starts_with(threads_variable)) variables.emplace_back(*variable);
  if (setting != nullptr) variables.emplace_back(setting);
  return variables;
}

struct Child {
  pid_t pid;
  int output;  // the read end of a pipe on the child's stdout
};

std::optional<Child> start(const std::string& program, char* const* environment) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (failed != 0) return close(pipe_ends[0]), std::nullopt;
  return Child{pid, pipe_ends[0]};
}

// The seconds that the child printed, once it has ended well.
std::optional<double> finish(Child child) {
  std::string printed;
  char buffer[64];
  for (ssize_t got; (got = read(child.output, buffer, sizeof buffer)) > 0;) printed.append(buffer, got);
  close(child.output);
  int status = 0;
  if (waitpid(child.pid, &status, 0) != child.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(printed.c_str(), &end);
  if (end == printed.c_str()) return std::nullopt;
  return seconds;
}

// Starts state.range(0) processes at once and waits for them all.
void batch(benchmark::State& state, const std::string& program, const char* setting) {
  std::vector<std::string> variables = environment_with(setting);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);

  for ([[maybe_unused]] auto repetition : state) {
    std::vector<std::optional<Child>> children;
    for (int k = 0; k < state.range(0); ++k) children.push_back(start(program, environment.data()));
    double slowest = 0;
    bool failed = false;
    for (const std::optional<Child>& child : children) {
      const std::optional<double> seconds = child ? finish(*child) : std::nullopt;
      failed |= !seconds;
      slowest = std::max(slowest, seconds.value_or(0));
    }
    if (failed) return state.SkipWithError(("a process of " + program + " failed").c_str());
    state.SetIterationTime(slowest);
  }
}

[[maybe_unused]] const bool registered = [] {
  const char* const program = std::getenv("TESSOLV_BENCH_SERIAL");
  if (program == nullptr) return false;
  for (const auto& [name, setting] :
       {std::pair<const char*, const char*>{"default", nullptr}, {"OMP_NUM_THREADS=1", "OMP_NUM_THREADS=1"}}) {
    const std::string case_name = std::string("serial-cube30/") + name;
    benchmark::RegisterBenchmark(case_name.c_str(), batch, std::string(program), setting)
        ->ArgName("processes")
        ->Arg(1)
        ->Arg(8)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace tessolv::bench
