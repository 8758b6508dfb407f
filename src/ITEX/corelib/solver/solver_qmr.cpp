// QMR on the two-sided Lanczos process, with coupled two-term recurrences and the preconditioner on the left.
#include "ITEX/corelib/solver/equations.hpp"

namespace tessolv::itex {
namespace {

// Solves A·x = b for a general A, using products with A and its transpose and solves with M and
// its transpose. Each step normalises the Lanczos vectors, forms the directions p and q, computes
// the next Lanczos vectors and only then moves x and r. The scalars pass from one stage to the
// next through members, so the stages must run in that order. A scalar that cannot be divided by
// ends the run with a Status, which the driver logs.
constexpr Method method{.name = "QMR", .source = "src/ITEX/corelib/solver_qmr", .step_level = status_level};

// A breakdown is named after the scalar that is 0; at the last, x would not be finite.
enum class Status { fine, limit, rho, beta, gamma, delta, epsilon, xi, not_finite };

class QuasiMinimalResidual {
 public:
  explicit QuasiMinimalResidual(const LinearSystem& system) : eq_(system) {
    eq_.precondition(v_, y_);
    rho_ = norm(y_);
    xi_ = norm(w_);
  }

  double residual() const { return norm(r_); }

  // Moves x, unless the result names a breakdown.
  Status step() {
    if (rho_ == 0) return Status::rho;
    if (xi_ == 0) return Status::xi;
    // next_lanczos_vectors overwrites rho_, yet move needs the old value as well as the new one.
    const double last_rho = rho_;
    if (const Status status = next_directions(); status != Status::fine) return status;
    next_lanczos_vectors();
    return move(last_rho);
  }

 private:
  Status next_directions() {
    scale(1 / rho_, v_);
    // Scaling y_ by the same factor as v_ keeps it equal to M⁻¹·v without another solve.
    scale(1 / rho_, y_);
    scale(1 / xi_, w_);
    const double delta = dot(w_, y_);
    if (delta == 0) return Status::delta;
    eq_.precondition_transposed(w_, work_);
    // epsilon_ still belongs to the previous step here. It is 0 only before the first, where p_
    // and q_ then start without an older direction.
    const double weight = epsilon_ == 0 ? 0 : -delta / epsilon_;
    axpby(1.0, y_, xi_ * weight, p_);
    axpby(1.0, work_, rho_ * weight, q_);

    eq_.multiply(p_, product_);
    epsilon_ = dot(q_, product_);
    if (epsilon_ == 0) return Status::epsilon;
    beta_ = epsilon_ / delta;
    // With epsilon_ nonzero, the quotient can still underflow: 1e-200 / 1e200 is 0, and move
    // divides by beta_.
    return beta_ == 0 ? Status::beta : Status::fine;
  }

  void next_lanczos_vectors() {
    axpby(1.0, product_, -beta_, v_);
    eq_.precondition(v_, y_);
    rho_ = norm(y_);
    eq_.multiply_transposed(q_, work_);
    axpby(1.0, work_, -beta_, w_);
    xi_ = norm(w_);
  }

  Status move(double last_rho) {
    // Worked first step: with last_rho 2, beta_ 4 and a new rho_ of 4, theta is 4 / (1 · 4) = 1,
    // gamma² is 0.5 and eta_ becomes -1 · -2 / 4 · 0.5 = 0.25.
    const double theta = rho_ / (gamma_ * beta_), gamma = 1 / std::hypot(1, theta);
    eta_ *= -last_rho / beta_ * std::pow(gamma / gamma_, 2);
    if (gamma == 0 || !std::isfinite(eta_)) return Status::gamma;
    const double carried = std::pow(theta_ * gamma, 2);
    // d_ and s_ take the same coefficients on p and A·p, so s_ stays A·d and r_ can follow x
    // without another product with A.
    axpby(eta_, p_, carried, d_);
    axpby(eta_, product_, carried, s_);
    if (!stays_finite(eq_.x, work_, [&] { axpy(1.0, d_, eq_.x); })) return Status::not_finite;
    axpy(-1.0, s_, r_);
    theta_ = theta;
    gamma_ = gamma;
    return Status::fine;
  }

  // Initialisers run in declaration order: eq_ has to precede r_, and r_ and y_ the vectors copied
  // from them.
  const Equations<> eq_;
  std::vector<double> r_ = eq_.residual();
  std::vector<double> v_ = r_, w_ = r_, y_ = eq_.zeros();  // the right and left Lanczos vectors, and M⁻¹·v
  std::vector<double> p_ = y_, q_ = y_, product_ = y_;     // their directions, and A·p
  std::vector<double> d_ = y_, s_ = y_;                    // the last change of x, and A·d
  std::vector<double> work_ = y_;
  double rho_ = 0, xi_ = 0;  // ‖y‖ and ‖w‖
  double epsilon_ = 0, beta_ = 0;
  double theta_ = 0, gamma_ = 1, eta_ = -1;
};

Outcome quasi_minimal_residual(const LinearSystem& system, const Controls& controls) {
  log_status("[QMR solving (%s prec.)...]", name_of(system.M));
  Monitor monitor(method, controls, system.x, system.x_best);
  QuasiMinimalResidual iteration(system);
  const double first = iteration.residual();
  monitor.start(first, norm(system.b));
  log_status("Initial residual: %e", first);

  Status status = Status::fine;
  int k = 1;
  // The start is not tested for convergence: a zero residual makes xi_ 0, and step returns before
  // dividing by it.
  for (; k <= controls.maxiter; ++k) {
    status = iteration.step();
    if (status != Status::fine || !monitor.goes_on(iteration.residual())) break;
    monitor.log_step(k);
  }
  // Only an exhausted loop leaves k above maxiter. The number is the enumerator's position, from
  // fine = 0 to not_finite = 8, so reordering Status changes the log.
  log_status(" QMR status: %d.", static_cast<int>(k > controls.maxiter ? Status::limit : status));
  return monitor.finish(k);
}

}  // namespace

Outcome qmr(const LinearSystem& system, const Controls& controls) {
  return with_unit_rhs(system, controls, quasi_minimal_residual);
}

}  // namespace tessolv::itex

using namespace tessolv::itex;

int solve_qmr_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter, int max_no_improve,
                    double epsilon, int criterion, solver* report) {
  return reported(run_entry(method, qmr, {A, x, x_best, b, M}, {maxiter, epsilon, max_no_improve, criterion}), report);
}

int solve_qmr(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report) {
  return reported(run_entry(method, qmr, {A, x, nullptr, b, M}, {maxiter, epsilon}), report);
}

// Has no return statement, so it relies on stop not returning.
int solve_qmrpack() { stop(Stop::unavailable, "QMRPACK not available."); }
