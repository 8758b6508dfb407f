// SYMMLQ and MINRES (Paige and Saunders): the LQ and the QR factorization of the Lanczos tridiagonal matrix.
// The scalars have the names that they have in the published algorithms.
#include "ITEX/corelib/solver/equations.hpp"

namespace tessolv::itex {
namespace {

constexpr double eps = 2.22e-16;
constexpr double most_condition = 0.1 / eps;

enum class Code {
  rhs_is_eigenvector = -1,
  none,  // at the end: b = 0
  accurate,
  accurate_to_rounding,
  x_is_eigenvector,
  ill_conditioned,
  limit,
  not_finite,     // x is the last finite iterate
  not_borne_out,  // by b − A·x: a breakdown
  matrix_unsymmetric,
  precon_unsymmetric,
  precon_indefinite,
};

constexpr std::array common_msg{"beta2 = 0.  If M = I, b and x are eigenvectors of A",
                                "beta1 = 0.  The exact solution is  x = 0",
                                "Requested accuracy achieved, as determined by rtol",
                                "Reasonable accuracy achieved, given eps",
                                "x has converged to an eigenvector",
                                "Acond has exceeded 0.1/eps",
                                "The iteration limit was reached",
                                "The next iterate is not finite",
                                "b - A x does not bear out the estimated residual"};
using OwnMessages = std::array<const char*, 3>;  // for the codes from matrix_unsymmetric on
constexpr OwnMessages symmlq_msg{"A is not a symmetric matrix", "M is not a symmetric matrix",
                                 "M is not a pos-def preconditioner"};
constexpr OwnMessages minres_msg{"A does not define a symmetric matrix", "M does not define a symmetric matrix",
                                 "M does not define a pos-def preconditioner"};

constexpr Method symmlq_method{
    .name = "SYMMLQ", .source = "src/ITEX/corelib/solver_symmlq", .step_level = status_level, .end_label = "rel. res."};
constexpr Method minres_method{.name = "MINRES",
                               .source = "src/ITEX/corelib/solver_minres",
                               .step_level = status_level,
                               .step_label = "rel.res",
                               .end_label = "rel. res."};

// √(u·v), negative if u·v is, and right also where the sum of the products under- or overflows: in other units.
double signed_root_of_dot(std::span<const double> u, std::span<const double> v) {
  using Limits = std::numeric_limits<double>;
  constexpr double least_exact_sum = Limits::min() / Limits::epsilon();
  const double product = dot(u, v);
  const auto signed_root = [](double square) { return std::copysign(std::sqrt(std::abs(square)), square); };
  if (std::abs(product) >= least_exact_sum && std::abs(product) <= Limits::max()) return signed_root(product);

  const double largest_u = max_magnitude(u), largest_v = max_magnitude(v);
  if (largest_u == 0 || largest_v == 0 || !std::isfinite(largest_u + largest_v)) return signed_root(product);
  double scaled = 0;
  for (std::size_t i = 0; i < u.size(); ++i) scaled += (u[i] / largest_u) * (v[i] / largest_v);
  return std::sqrt(largest_u) * std::sqrt(largest_v) * signed_root(scaled);
}

// The Lanczos process for A − shift·I in the inner product of M⁻¹, started from b.
struct Lanczos {
  const Equations<>& eq;
  double shift = 0;
  std::vector<double> r1 = eq.zeros(), r2{eq.b.begin(), eq.b.end()};  // the last two vectors, not normalised
  std::vector<double> y = r1, v = r1;                                 // M⁻¹·r2, and the last such vector, normalised
  double alpha = 0, beta = 0, last_beta = 0;                          // the last column of the tridiagonal matrix

  // This and step return false if M proves not to be positive definite: r2·M⁻¹·r2 is negative, or 0 for an r2 that is
  // not, as where M⁻¹ maps r2 to 0.
  bool next_beta() {
    eq.precondition(r2, y);
    const double root = signed_root_of_dot(r2, y);
    last_beta = std::exchange(beta, root < 0 ? std::numeric_limits<double>::quiet_NaN() : root);
    return !(root < 0) && !(root == 0 && max_magnitude(r2) > 0);
  }

  bool step(bool reorthogonalise = false) {
    copy_scaled(1 / beta, y, v);
    eq.multiply(v, y);
    if (shift != 0) axpy(-shift, v, y);
    if (last_beta != 0) axpy(-beta / last_beta, r1, y);
    alpha = dot(v, y);
    axpy(-alpha / beta, r2, y);
    if (reorthogonalise) axpy(-dot(v, y) / dot(v, v), v, y);
    r1.swap(r2);
    r2.swap(y);
    return next_beta();
  }
};

// The estimates on which both methods stop, and which they report. rnorm and beta1 are ‖r‖ and ‖b‖ in the norm of
// M⁻¹, so that their quotient, unlike ‖r‖ / ‖x‖, does not change with the units of A, b or M.
struct Estimates {
  int itn = 0;
  double anorm = 0, acond = 0, rnorm = 0, ynorm = 0;

  // Not a number while x = 0 has not moved.
  double relative(double beta1) const {
    return ynorm == 0 && rnorm == 0 ? std::numeric_limits<double>::quiet_NaN() : rnorm / beta1;
  }
  double rounding() const { return anorm * ynorm * eps; }

  Code verdict(const Controls& controls, double beta1) const {
    if (rnorm <= beta1 * controls.epsilon) return Code::accurate;
    if (rnorm <= rounding()) return Code::accurate_to_rounding;
    if (rounding() >= beta1) return Code::x_is_eigenvector;
    if (acond >= most_condition) return Code::ill_conditioned;
    return itn >= controls.maxiter ? Code::limit : Code::none;
  }
};

// The triangular factor's diagonal, and the forward substitution z that gives ‖x‖ in the norm of M.
struct Substitution {
  double rhs1, rhs2 = 0;
  double gmax, gmin;
  double ynorm = 0;  // a running hypot, as a sum of squares would overflow in other units

  // Takes the next row (epsilon, delta, gamma) of the factor, and returns the next z.
  double advance(double gamma, double delta, double epsilon) {
    const double z = rhs1 / gamma;
    gmax = std::max(gmax, gamma);
    gmin = std::min(gmin, gamma);
    ynorm = std::hypot(ynorm, z);
    rhs1 = rhs2 - delta * z;
    rhs2 = -epsilon * z;
    return z;
  }
};

// What the two methods have in common. Each starts from x = 0, which from_zero has set.
class LanczosMethod {
 protected:
  LanczosMethod(const Method& method, const OwnMessages& messages, const LinearSystem& system, const Controls& controls,
                double shift)
      : method_(method),
        messages_(messages),
        controls_(controls),
        monitor_(method, controls, system.x),
        eq_(system),
        lanczos_{eq_, shift} {
    log_status("[%s start (%s prec.)]", method.name, name_of(system.M));
  }

  Outcome finish(Code code) {
    const double relative = now_.relative(beta1_);
    monitor_.record(relative, code <= Code::accurate_to_rounding);
    // The estimates follow recursions in the norm of M⁻¹, which rounding can lead astray: what they report below
    // epsilon, b − A·x must bear out, and the log then says why the method ended.
    if (relative < controls_.epsilon && !monitor_.confirm(norm(eq_.residual()), norm(eq_.b), norm(eq_.b)))
      code = Code::not_borne_out;
    const int index = static_cast<int>(code) + 1;
    log_status("A_norm: %e, A_cond: %e", now_.anorm, now_.acond);
    log_status("r_norm: %e, y_norm: %e", now_.rnorm, now_.ynorm);
    log_status(" %s: %s.", method_.name,
               index < std::ssize(common_msg) ? common_msg[index] : messages_[index - common_msg.size()]);
    return monitor_.finish(now_.itn);
  }

  void log_step() {
    monitor_.record(now_.relative(beta1_), false);
    monitor_.log_step(now_.itn);
  }

  const Method& method_;
  const OwnMessages& messages_;
  const Controls controls_;
  Monitor monitor_;
  const Equations<> eq_;
  Lanczos lanczos_;
  double beta1_ = 0;
  Estimates now_;
  std::vector<double> saved_x_ = eq_.zeros();  // for a move that stays_finite undoes
};

class Symmlq : LanczosMethod {
 public:
  Symmlq(const LinearSystem& system, const Controls& controls, double shift)
      : LanczosMethod(symmlq_method, symmlq_msg, system, controls, shift) {}

  Outcome solve() {
    if (!lanczos_.next_beta()) return finish(Code::precon_indefinite);
    beta1_ = lanczos_.beta;
    if (beta1_ == 0) return finish(Code::none);
    if (!lanczos_.step(true)) return finish(Code::precon_indefinite);
    if (!std::isfinite(lanczos_.alpha) || !std::isfinite(lanczos_.beta)) return finish(Code::not_finite);
    if (lanczos_.beta <= eps * std::abs(lanczos_.alpha)) return finish_at_eigenvector();

    start();
    Code code;
    while ((code = test()) == Code::none) {
      if (!lanczos_.step()) {
        code = Code::matrix_unsymmetric;
        break;
      }
      if (!move()) {
        code = Code::not_finite;
        break;
      }
    }
    // A limit of no steps leaves x = 0, as before the first step, though the point of conjugate gradients is known.
    if (controls_.maxiter <= 0) {
      now_ = {};
      return finish(Code::limit);
    }
    if (!choose_final_point()) code = Code::not_finite;
    return finish(code);
  }

 private:
  // A·v = alpha·M·v, where v = M⁻¹·b / beta1. For alpha = 0 there is no solution.
  Outcome finish_at_eigenvector() {
    if (lanczos_.alpha != 0) {
      const double z = beta1_ / lanczos_.alpha;
      if (!stays_finite(eq_.x, saved_x_, [&] { copy_scaled(z, lanczos_.v, eq_.x); })) return finish(Code::not_finite);
      now_.ynorm = std::abs(z);
      now_.rnorm = now_.ynorm * lanczos_.beta;
    }
    return finish(Code::rhs_is_eigenvector);
  }

  // The guard that keeps gmin from 0 is relative to the tridiagonal matrix, as is everything else here.
  void start() {
    const double alpha = lanczos_.alpha, beta = lanczos_.beta;
    anorm_ = std::hypot(alpha, beta);
    z_ = {.rhs1 = beta1_, .gmax = std::abs(alpha) + eps * anorm_, .gmin = std::abs(alpha) + eps * anorm_};
    w_ = lanczos_.v;
    gbar_ = alpha;
    dbar_ = beta;
  }

  // The test is on the residual of the conjugate-gradient point, which lies one step along w.
  Code test() {
    now_.anorm = anorm_;
    now_.ynorm = z_.ynorm;
    diag_ = gbar_ == 0 ? now_.anorm * eps : gbar_;
    now_.rnorm = snprod_ * beta1_ * (lanczos_.beta / std::abs(diag_));
    now_.acond = z_.gmax / (now_.rnorm >= lq_residual() ? z_.gmin : std::min(z_.gmin, std::abs(diag_)));
    const Code code = now_.verdict(controls_, beta1_);
    if (code != Code::none || is_worth_a_line()) log_step();
    return code;
  }

  bool is_worth_a_line() const {
    constexpr int period = 10;
    constexpr double near = 10;
    const int itn = now_.itn;
    if (itn <= period || itn >= controls_.maxiter - period || itn % period == 0) return true;
    return now_.rnorm <= near * std::max(now_.rounding(), beta1_ * controls_.epsilon) ||
           near * now_.acond >= most_condition;
  }

  double lq_residual() const { return std::hypot(z_.rhs1, z_.rhs2); }

  // False if x would not be finite. Nothing has changed then, and the last point tested is still the one to choose.
  bool move() {
    const double alpha = lanczos_.alpha, beta = lanczos_.last_beta, next_beta = lanczos_.beta;
    const double gamma = std::hypot(gbar_, beta), cs = gbar_ / gamma, sn = beta / gamma;
    Substitution next = z_;
    const double z = next.advance(gamma, cs * dbar_ + sn * alpha, sn * next_beta);
    const bool finite = stays_finite(eq_.x, saved_x_, [&] {
      axpy(z * cs, w_, eq_.x);
      axpy(z * sn, lanczos_.v, eq_.x);
    });
    if (!finite) return false;

    anorm_ = std::hypot(anorm_, std::hypot(alpha, beta, next_beta));
    z_ = next;
    gbar_ = sn * dbar_ - cs * alpha;
    dbar_ = -cs * next_beta;
    snprod_ *= sn;
    axpby(-cs, lanczos_.v, sn, w_);
    ++now_.itn;
    return true;
  }

  // x moves to the point of conjugate gradients if that has the smaller residual. False if that point is not finite:
  // x then stays at the LQ point.
  bool choose_final_point() {
    const bool to_cg_point = now_.rnorm <= lq_residual();
    const double zbar = z_.rhs1 / diag_;
    if (to_cg_point && stays_finite(eq_.x, saved_x_, [&] { axpy(zbar, w_, eq_.x); })) {
      now_.ynorm = std::hypot(z_.ynorm, zbar);
      return true;
    }
    now_.rnorm = lq_residual();
    return !to_cg_point;
  }

  std::vector<double> w_;
  Substitution z_{};
  double anorm_ = 0, gbar_ = 0, dbar_ = 0, diag_ = 0, snprod_ = 1;
};

class Minres : LanczosMethod {
 public:
  Minres(const LinearSystem& system, const Controls& controls)
      : LanczosMethod(minres_method, minres_msg, system, controls, 0) {}

  Outcome solve() {
    if (!lanczos_.next_beta()) return finish(Code::precon_indefinite);
    phibar_ = beta1_ = lanczos_.beta;
    if (beta1_ == 0) return finish(Code::none);
    if (!looks_symmetric(&Equations<>::precondition, eq_.b)) return finish(Code::precon_unsymmetric);
    if (!looks_symmetric(&Equations<>::multiply, lanczos_.y)) return finish(Code::matrix_unsymmetric);
    const double rhs = norm(eq_.b);
    log_status("Norm of RHS:       %e", rhs);
    log_status("Residual norm:     %e", beta1_);
    monitor_.start(beta1_, beta1_);  // the rate of the first step is measured from 1

    Code code = Code::none;
    while (code == Code::none) {
      ++now_.itn;
      if (!lanczos_.step()) return finish(Code::matrix_unsymmetric);
      if (const Code broken = move(); broken != Code::none) return finish(broken);
      const bool is_eigenvector = now_.itn == 1 && lanczos_.beta <= 10 * eps * std::abs(lanczos_.alpha);
      code = is_eigenvector ? Code::rhs_is_eigenvector : now_.verdict(controls_, beta1_);
      log_step();
    }
    return finish(code);
  }

 private:
  // (Op·u)·(Op·u) = u·(Op·Op·u), to a third of the digits of the first. u and Op·u are divided by powers of two to unit
  // size, so that in any units the squares neither overflow nor vanish; where they did not, that changes no digit.
  template <class Operator>
  bool looks_symmetric(Operator op, std::span<const double> u) const {
    std::vector<double> unit{u.begin(), u.end()}, once = eq_.zeros(), twice = eq_.zeros();
    shift_exponents(unit, -exponent_of_largest(unit));
    (eq_.*op)(unit, once);
    const int of_once = exponent_of_largest(once);
    shift_exponents(once, -of_once);
    (eq_.*op)(once, twice);
    shift_exponents(twice, -of_once);
    const double s = dot(once, once), t = dot(unit, twice);
    return !(std::abs(s - t) > s * std::pow(eps, 0.33333));
  }

  // With x unchanged, ill_conditioned if the tridiagonal matrix is singular and not_finite if x would not be finite.
  Code move() {
    const double alpha = lanczos_.alpha, beta = lanczos_.beta;
    const double above = now_.itn == 1 ? 0 : lanczos_.last_beta;  // beta1 is no entry of that matrix
    if (now_.itn == 1) z_ = {.rhs1 = beta1_, .gmax = std::abs(alpha), .gmin = std::abs(alpha)};
    anorm_ = std::hypot(anorm_, std::hypot(alpha, above, beta));

    const double last_epsilon = std::exchange(epsilon_, sn_ * beta);
    const double delta = cs_ * dbar_ + sn_ * alpha, gbar = sn_ * dbar_ - cs_ * alpha, gamma = std::hypot(gbar, beta);
    if (gamma == 0) return Code::ill_conditioned;
    dbar_ = -cs_ * beta;
    cs_ = gbar / gamma;
    sn_ = beta / gamma;
    const double phi = cs_ * phibar_;
    phibar_ *= sn_;

    w_.swap(last_w_);
    const bool finite =
        stays_finite_each(eq_.x, saved_x_, [&, last_epsilon, delta, gamma, phi](double xi, std::size_t i) {
          w_[i] = (lanczos_.v[i] - last_epsilon * w_[i] - delta * last_w_[i]) / gamma;
          return xi + phi * w_[i];
        });
    if (!finite) return Code::not_finite;
    z_.advance(gamma, delta, epsilon_);
    now_ = {now_.itn, anorm_, z_.gmax / z_.gmin, phibar_, z_.ynorm};
    return Code::none;
  }

  std::vector<double> w_ = eq_.zeros(), last_w_ = w_;
  Substitution z_{};
  double anorm_ = 0, phibar_ = 0, dbar_ = 0, epsilon_ = 0, cs_ = -1, sn_ = 0;
};

// Both start from x = 0, which is also what stays where the solution is out of range in the caller's units.
template <class Lanczos, class... Shift>
Outcome from_zero(const LinearSystem& system, const Controls& controls, Shift... shift) {
  clear(system.x);
  return with_unit_rhs(system, controls, [&](const LinearSystem& scaled, const Controls& in_units) {
    return Lanczos(scaled, in_units, shift...).solve();
  });
}

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv::itex;

int solve_symmlq_shift(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, double shift,
                       solver* report) {
  const auto solve = [=](const LinearSystem& system, const Controls& controls) {
    return from_zero<Symmlq>(system, controls, shift);
  };
  return reported(run_entry(symmlq_method, solve, {A, x, nullptr, b, M}, {maxiter, epsilon}), report);
}

int solve_symmlq(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report) {
  return solve_symmlq_shift(A, x, b, M, maxiter, epsilon, 0, report);
}

int solve_minres(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report) {
  const auto solve = [](const LinearSystem& system, const Controls& controls) {
    return from_zero<Minres>(system, controls);
  };
  return reported(run_entry(minres_method, solve, {A, x, nullptr, b, M}, {maxiter, epsilon}), report);
}
