// BiCGSTAB with the preconditioner on the right.
#include "ITEX/corelib/solver/equations.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/solver_bicgstab";
constexpr Method method{.name = "BICGSTAB", .source = source};

// Each half of a step returns false at a breakdown, or if x would not be finite, and then leaves x as it was.
class StabilisedGradients {
 public:
  explicit StabilisedGradients(const LinearSystem& system) : eq_(system) {}

  double residual() const { return norm(r_); }

  // r := r − α·A·M⁻¹·p. x follows with take_half_step or stabilise.
  bool find_half_step() {
    const double rho = dot(shadow_, r_);
    if (rho == 0) return log_debug(source, "Rho zero."), false;
    axpy(-omega_, v_, p_);
    axpby(1.0, r_, last_rho_ == 0 ? 0 : rho / last_rho_ * (alpha_ / omega_), p_);
    last_rho_ = rho;

    eq_.precondition(p_, p_hat_);
    eq_.multiply(p_hat_, v_);
    alpha_ = rho / dot(shadow_, v_);
    if (!std::isfinite(alpha_)) return false;
    axpy(-alpha_, v_, r_);
    return true;
  }

  // t serves as the copy that x needs until it proves finite.
  bool take_half_step() {
    return stays_finite_each(eq_.x, t_,
                             [&, alpha = alpha_](double xi, std::size_t i) { return alpha * p_hat_[i] + xi; });
  }

  // ‖b − A·x‖, which is not ‖r‖ once a step has been refused.
  double true_residual() {
    eq_.residual(r_);
    return norm(r_);
  }

  // r := r − ω·A·M⁻¹·r, with the ω that makes it shortest.
  bool stabilise() {
    eq_.precondition(r_, s_hat_);
    eq_.multiply(s_hat_, t_);
    omega_ = dot(t_, r_) / dot(t_, t_);
    if (omega_ == 0) return log_debug(source, "Omega zero."), false;
    if (!std::isfinite(omega_)) return false;
    axpy(-omega_, t_, r_);
    return stays_finite_each(eq_.x, t_, [&, alpha = alpha_, omega = omega_](double xi, std::size_t i) {
      return omega * s_hat_[i] + (alpha * p_hat_[i] + xi);  // the rounding of two moves, α·p̂ and then ω·ŝ
    });
  }

 private:
  const Equations<> eq_;
  std::vector<double> r_ = eq_.residual(), shadow_ = r_;
  std::vector<double> p_ = eq_.zeros(), p_hat_ = p_, v_ = p_, s_hat_ = p_, t_ = p_;
  double alpha_ = 0, omega_ = 0, last_rho_ = 0;
};

Outcome stabilised_gradients(const LinearSystem& system, const Controls& controls) {
  log_status("[BICGSTAB solving (%s prec.)...]", name_of(system.M));
  Monitor monitor(method, controls, system.x, system.x_best);
  monitor.log_criterion();
  monitor.log_stall_limit();
  StabilisedGradients gradients(system);
  const double first = gradients.residual();
  monitor.start(first, norm(system.b));
  log_status("Initial residual: %e", first);
  log_status("Norm of RHS:      %e", monitor.reference());

  int k = 1;
  for (; k <= controls.maxiter && gradients.find_half_step(); ++k) {
    if (monitor.measure(gradients.residual())) {
      if (!gradients.take_half_step()) monitor.measure(gradients.true_residual());
      break;
    }
    if (!gradients.stabilise()) break;
    monitor.keep_if_best();
    if (monitor.has_stalled()) break;
    monitor.log_step(k);
  }
  return monitor.finish(k);
}

}  // namespace

Outcome bicgstab(const LinearSystem& system, const Controls& controls) {
  return with_unit_rhs(system, controls, stabilised_gradients);
}

}  // namespace tessolv::itex

using namespace tessolv::itex;

int solve_bicgstab_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter, int max_no_improve,
                         double epsilon, int criterion, solver* report) {
  return reported(run_entry(method, bicgstab, {A, x, x_best, b, M}, {maxiter, epsilon, max_no_improve, criterion}),
                  report);
}

int solve_bicgstab(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report) {
  return reported(run_entry(method, bicgstab, {A, x, nullptr, b, M}, {maxiter, epsilon}), report);
}
