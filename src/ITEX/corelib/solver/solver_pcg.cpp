// Preconditioned conjugate gradients, under two stopping rules.
#include "ITEX/corelib/solver/equations.hpp"

namespace tessolv::itex {
namespace {

// Solves A·x = b by preconditioned conjugate gradients, improving the x it is given.
// ConjugateGradients holds the recurrence and tells a driver only whether a step succeeded and how
// large ‖r‖ has become. The two drivers own the step count and the stopping rule, and report
// through a Monitor. The entry points hand one of them to run_entry.
constexpr char source[] = "src/ITEX/corelib/solver_pcg";
constexpr Method pcg_method{.name = "PCG", .source = source, .end_label = "rel. res."};
constexpr Method pcg2_method{.name = "PCG2", .source = source, .end_label = "rel. res."};

class ConjugateGradients {
 public:
  explicit ConjugateGradients(const LinearSystem& system) : eq_(system) {}

  double residual() const { return norm(r_); }

  // False, with x unchanged, at a breakdown, or if x would not be finite.
  bool step() {
    eq_.precondition(r_, work_);
    const double gamma = dot(r_, work_);
    // last_gamma_ is 0 at the first step, so p_ starts as plain M⁻¹·r with nothing of an older
    // direction.
    axpby(1.0, work_, last_gamma_ == 0 ? 0 : gamma / last_gamma_, p_);
    last_gamma_ = gamma;

    eq_.multiply(p_, work_);
    const double alpha = gamma / dot(p_, work_);
    // An r of exactly 0 ends here too: gamma and p·A·p are both 0, and 0 / 0 is NaN.
    if (alpha == 0 || !std::isfinite(alpha)) return false;
    // r_ must take its share of A·p first, because the next line gives up work_ to hold the old x.
    // If that line fails, r_ has already moved and no longer belongs to x, so no further step may
    // follow.
    axpy(-alpha, work_, r_);
    return stays_finite_each(eq_.x, work_, [&, alpha](double xi, std::size_t i) { return alpha * p_[i] + xi; });
  }

 private:
  const Equations<> eq_;
  std::vector<double> r_ = eq_.residual(), p_ = eq_.zeros();
  std::vector<double> work_ = eq_.zeros();  // M⁻¹·r, then A·p
  double last_gamma_ = 0;
};

// Stops when ‖r‖² ≤ epsilon²·‖b‖, and reports ‖r‖ where the other methods give a relative residual.
Outcome pcg2(const LinearSystem& system, const Controls& controls) {
  log_debug(source, "[PCG2 start (%s prec.)]", name_of(system.M));
  Monitor monitor(pcg2_method, controls, system.x);
  ConjugateGradients cg(system);
  // The root of the squared rule: epsilon 1e-6 and ‖b‖ = 100 give 1e-6 · 10 = 1e-5.
  const double rhs = norm(system.b), tolerance = std::abs(controls.epsilon) * std::sqrt(rhs);

  double residual = cg.residual();
  int k = 0;
  // The step comes last in the condition, so x is not moved once the limit or the tolerance is
  // reached, and k counts completed steps only.
  while (k < controls.maxiter && residual > tolerance && cg.step()) {
    const double previous = std::exchange(residual, cg.residual());
    monitor.record(residual / rhs, false);
    monitor.log_step(++k, std::pow(residual / previous, 2));
  }
  monitor.record(residual, residual <= tolerance);
  return monitor.finish(k);
}

Outcome conjugate_gradients(const LinearSystem& system, const Controls& controls) {
  log_status("[PCG start (%s prec.)]", name_of(system.M));
  Monitor monitor(pcg_method, controls, system.x, system.x_best);
  monitor.log_criterion();
  ConjugateGradients cg(system);
  const double first = cg.residual();
  monitor.start(first, norm(system.b));
  log_status("Norm of RHS:       %e", monitor.reference());
  log_status("Residual norm:     %e", first);
  if (monitor.converged() && controls.maxiter > 1) return monitor.finish(0);

  int k = 1;
  // With maxiter 5, steps run at k = 1 to 4, and running out finishes with 5.
  for (; k < controls.maxiter && cg.step() && monitor.goes_on(cg.residual()); ++k) monitor.log_step(k);
  return monitor.finish(k);
}

}  // namespace

Outcome pcg(const LinearSystem& system, const Controls& controls) {
  return with_unit_rhs(system, controls, conjugate_gradients);
}

}  // namespace tessolv::itex

using namespace tessolv::itex;

int solve_pcg_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter, int max_no_improve,
                    double epsilon, int criterion, solver* report) {
  return reported(run_entry(pcg_method, pcg, {A, x, x_best, b, M}, {maxiter, epsilon, max_no_improve, criterion}),
                  report);
}

int solve_pcg(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report) {
  return reported(run_entry(pcg_method, pcg, {A, x, nullptr, b, M}, {maxiter, epsilon}), report);
}

// Runs without with_unit_rhs, since this tolerance depends on the scale: b and r times 4 only
// double it.
int solve_pcg2(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report) {
  return reported(run_entry(pcg2_method, pcg2, {A, x, nullptr, b, M}, {maxiter, epsilon}), report);
}
