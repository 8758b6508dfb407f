/*
 * Keeps the account of residuals by which a Krylov method decides whether to go on. A method calls
 * start once, then goes_on or its parts in each step, and last outcome or finish. record sets the
 * relative residual and the converged flag that the later questions read, while improves keeps the
 * count that has_stalled compares with the limit.
 */
#include "ITEX/corelib/solver/monitor.hpp"

#include <cstdio>

#include "ITEX/corelib/precon/dropping.hpp"

const char* const itex_sc_names[3] = {"relative residual", "residual", "residual reduction"};

namespace tessolv::itex {
namespace {

// A step that changes the residual by a smaller fraction has achieved nothing. Near rounding level more is asked for.
constexpr double least_change = 0.001, least_change_near_rounding = 0.01, near_rounding = 1e-8;

// How much more than epsilon the residual of b − A·x may be where a method's own residual has met the test.
constexpr double confirmation_slack = 1000;

// With epsilon 1e-6, reference 100 and first residual 10, the bounds on the residual are 1e-4,
// 1e-6 and 1e-5 in the order of the cases. The comparison is strict, so epsilon 0 is never met;
// measure accepts a zero residual by itself.
bool meets_criterion(const Controls& controls, double residual, double reference, double first) {
  switch (controls.criterion) {
    case ITEX_SC_RELATIVE_RESIDUAL: return residual / reference < controls.epsilon;
    case ITEX_SC_RESIDUAL: return residual < controls.epsilon;
    case ITEX_SC_RESIDUAL_REDUCTION: return residual < controls.epsilon * first;
    default: return false;
  }
}

void log_giving_up(const Method& method, int steps) {
  log_debug(method.source, "No improvement in %d steps.  Exitus.", steps);
}

}  // namespace

Monitor::Monitor(const Method& method, const Controls& controls, const vec& x, vec* x_best)
    : method_(method), controls_(controls), x_(x), x_best_(x_best) {
  if (x_best_) assign(*x_best_, x_);
}

void Monitor::start(double residual, double reference) {
  reference_ = reference == 0 ? 1 : reference;
  residual_ = first_ = residual;
  record(residual / reference_, residual == 0);
  reset_rate();
}

bool Monitor::measure(double residual) {
  residual_ = residual;
  record(residual / reference_, residual == 0 || meets_criterion(controls_, residual, reference_, first_));
  return converged_;
}

void Monitor::record(double relative, bool converged) {
  relative_ = relative;
  converged_ = converged;
}

// With epsilon 1e-6, the relative criterion and ‖b‖ = 10, a true residual of 0.005 gives 5e-4 <
// 1e-3 and confirms the claim; 0.05 gives 5e-3 and withdraws it. Without a claim nothing changes.
bool Monitor::confirm(double residual, double rhs, double first) {
  const double reference = rhs == 0 ? 1 : rhs;
  Controls loose = controls_;
  loose.epsilon *= confirmation_slack;
  const bool claims = converged_ || relative_ < controls_.epsilon;
  if (!claims || residual == 0 || meets_criterion(loose, residual, reference, first)) return true;
  record(residual / reference, false);
  return false;
}

bool Monitor::improves() {
  const bool is_best = residual_ < best_;
  if (is_best) best_ = residual_;
  steps_since_best_ = is_best ? 0 : steps_since_best_ + 1;
  return is_best;
}

void Monitor::keep_if_best() {
  if (improves() && x_best_) assign(*x_best_, x_);
}

bool Monitor::has_stalled() const {
  if (steps_since_best_ <= controls_.max_no_improve) return false;
  log_giving_up(method_, steps_since_best_);
  return true;
}

// Steps count from 1. The rates form a ring: step 6 overwrites that of step 1, and is the first
// that can stop the method. A fall from 0.5 to 0.4998 gives the rate 0.9996, which counts as idle.
// At most 5 rates can be idle, so a max_no_improve above 5 switches the rule off.
bool Monitor::has_stagnated(int step) {
  rates_[(step - 1) % rates_kept] = relative_ / previous_;
  if (step <= rates_kept) return false;
  const double least = relative_ > near_rounding ? least_change : least_change_near_rounding;
  const auto idle = std::ranges::count_if(rates_, [=](double rate) { return std::abs(rate - 1) < least; });
  if (idle < controls_.max_no_improve) return false;
  log_giving_up(method_, static_cast<int>(idle));
  return true;
}

// A converged step leaves before keep_if_best; outcome copies its x to x_best instead.
bool Monitor::goes_on(double residual) {
  if (measure(residual) || diverged()) return false;
  keep_if_best();
  return !has_stalled();
}

void Monitor::log_criterion() const {
  log_debug(method_.source, "     - Using %s stopping criterion.", option_name(itex_sc_names, controls_.criterion));
}

void Monitor::log_stall_limit() const {
  if (controls_.max_no_improve < controls_.maxiter)
    log_debug(method_.source, "     - Max %d iters w/out improvement.", controls_.max_no_improve);
}

void Monitor::log_step(int step, double rate) {
  if (log_level() >= method_.step_level)
    log_status("[%s step %3d,  %s: %.3e,  rate: %2.3f]", method_.name, step, method_.step_label, relative_, rate);
  // Done even when no line is logged, since has_stagnated needs the previous step's residual.
  reset_rate();
}

Outcome Monitor::outcome(int count) const {
  if (converged_ && x_best_) assign(*x_best_, x_);
  return {converged_, count, relative_};
}

Outcome Monitor::finish(int count) const {
  std::array<char, 16> restart{};
  if (method_.restarts) std::snprintf(restart.data(), restart.size(), " (%d)", controls_.restart);
  log_status("[%s%s took %f secs., %3d its., %s: %e]", method_.name, restart.data(), watch_.seconds(), count,
             method_.end_label, relative_);
  return outcome(count);
}

}  // namespace tessolv::itex
