// What every Krylov method shares: the stopping test, the best iterate, the stall rules, the log lines and the outcome.
#pragma once

#include <array>
#include <limits>

#include "ITEX/corelib/solver/krylov.hpp"

namespace tessolv::itex {

// How a method appears in the log and in assertion reports.
struct Method {
  const char* name;
  const char* source;
  int step_level = debug_level;  // of the line for each step
  const char* step_label = "rel.res.";
  const char* end_label = "rel.res.";
  bool restarts = false;  // the last line then gives the restart length
};

inline const char* name_of(const precon_t* M) { return M ? M->name : "no"; }

class Monitor {
 public:
  // Starts the clock. x_best, unless null, starts as a copy of x.
  Monitor(const Method& method, const Controls& controls, const vec& x, vec* x_best = nullptr);

  // Takes the first residual norm, and the norm that the relative ones refer to, for which 1 replaces 0.
  void start(double residual, double reference);
  // Takes the next residual norm, and returns whether it meets the stopping test.
  bool measure(double residual);
  // For a method with a stopping test of its own.
  void record(double relative, bool converged);
  // A claim of convergence, or a relative residual below epsilon, on a residual that is not that of b − A·x holds only
  // if ‖b − A·x‖, given with ‖b‖ and its first value, meets the test too, to a thousand times epsilon. Otherwise the
  // method has broken down, and the relative residual becomes ‖b − A·x‖ / ‖b‖. Returns false then.
  bool confirm(double residual, double rhs, double first);

  bool converged() const { return converged_; }
  bool diverged() const { return !std::isfinite(relative_); }
  double reference() const { return reference_; }
  double relative() const { return relative_; }

  // Whether the residual just measured is the smallest so far. Ask once in a step.
  bool improves();
  // The same, and x_best := x if it is.
  void keep_if_best();
  // Too many steps have not improved. Logs that.
  bool has_stalled() const;
  // The rule of symmetric QMR: too many of the last few steps have barely changed the residual. Ask in every step.
  bool has_stagnated(int step);
  // The usual end of a step, in which x has got the given residual.
  bool goes_on(double residual);

  void log_criterion() const;
  void log_stall_limit() const;
  // The rate is measured against the last step logged, unless it is given.
  void log_step(int step) { log_step(step, relative_ / previous_); }
  void log_step(int step, double rate);
  void reset_rate() { previous_ = relative_; }

  // Gives x_best the converged iterate. finish also logs the last line.
  Outcome outcome(int count) const;
  Outcome finish(int count) const;

 private:
  static constexpr int rates_kept = 5;

  const Method& method_;
  const Controls controls_;
  const vec& x_;
  vec* const x_best_;
  const Stopwatch watch_;

  double reference_ = 1, first_ = 0;
  double residual_ = 0, relative_ = 0, previous_ = 0;
  bool converged_ = false;
  double best_ = std::numeric_limits<double>::infinity();
  int steps_since_best_ = 0;
  std::array<double, rates_kept> rates_{};
};

}  // namespace tessolv::itex
