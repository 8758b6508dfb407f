// Symmetric QMR (Freund and Nachtigal): conjugate gradients in the bilinear form xᵀ·y, whose iterates are smoothed so
// that they minimise a quasi-residual. A and M must be symmetric, but neither need be definite.
#include <cstdio>

#include "ITEX/corelib/solver/equations.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/solver_sqmr";
constexpr Method method{.name = "SQMR", .source = source};
constexpr Method linop_method{.name = "SQMR", .source = source, .step_level = status_level};

constexpr int short_entry_stall_limit = 5;

// The values of the status word.
constexpr int fine = 0, unfinished = 1, sigma_breakdown = 1, rho_breakdown = 2;

enum class Preconditioned { left, right };

template <class T>
class SymmetricQmr {
 public:
  // A product x·y of two vectors that is 0, or below `negligible` times ‖x‖·‖y‖, is a breakdown.
  explicit SymmetricQmr(const Equations<T>& equations, Preconditioned side = Preconditioned::left,
                        double negligible = 0)
      : eq_(equations), side_(side), negligible_(negligible) {
    eq_.precondition(r_, t_);
    tau_ = weight();
  }

  double residual() const { return norm(x_residual_); }
  double gradient_residual() const { return norm(r_); }

  // Moves x, unless the result is a breakdown.
  int step() {
    const T rho = dot(r_, t_);
    if (vanishes(rho, r_, t_)) return rho_breakdown;
    axpby(1.0, t_, last_rho_ == T{} ? T{} : divide(rho, last_rho_), q_);
    last_rho_ = rho;

    eq_.multiply(q_, v_);
    const T sigma = dot(q_, v_), alpha = divide(rho, sigma);
    if (vanishes(sigma, q_, v_) || !is_finite(alpha)) return sigma_breakdown;
    axpy(-alpha, v_, r_);
    eq_.precondition(r_, t_);

    const double theta = weight() / tau_, c = 1 / std::hypot(1, theta);
    if (!std::isfinite(theta)) return sigma_breakdown;
    if (!move(c * c * alpha, std::pow(c * last_theta_, 2))) return sigma_breakdown;
    tau_ *= theta * c;
    last_theta_ = theta;
    return fine;
  }

 private:
  // The quotient is a cosine, which is free of the units of A, M and b, and the division's order keeps it in range.
  bool vanishes(T product, const std::vector<T>& x, const std::vector<T>& y) const {
    return product == T{} || (negligible_ > 0 && std::abs(product) / norm(x) / norm(y) < negligible_);
  }
  double weight() const { return norm(side_ == Preconditioned::left ? t_ : r_); }

  // One pass, since the vectors of a large system do not stay in the cache. A·q, no longer needed once read, keeps x
  // until it proves finite. False if it does not, and x is then as it was.
  bool move(T along, double carried) {
    return stays_finite_each(eq_.x, v_, [&, along, carried](T xi, std::size_t i) {
      d_[i] = along * q_[i] + carried * d_[i];
      s_[i] = along * v_[i] + carried * s_[i];
      x_residual_[i] -= s_[i];
      return xi + d_[i];
    });
  }

  const Equations<T> eq_;
  const Preconditioned side_;
  const double negligible_;
  std::vector<T> r_ = eq_.residual(), t_ = eq_.zeros();  // the residual of conjugate gradients, and M⁻¹·r
  std::vector<T> q_ = t_, v_ = t_;                       // their direction, and A·q
  std::vector<T> d_ = t_, s_ = t_;                       // the last change of x, and A·d
  std::vector<T> x_residual_ = r_;                       // b − A·x
  T last_rho_{};
  double tau_ = 0, last_theta_ = 0;
};

struct Ending {
  int step = 1;
  int status = fine;
};

// Makes steps up to `last`, for as long as goes_on(step) says.
template <class T, class GoesOn>
Ending iterate(SymmetricQmr<T>& iteration, Monitor& monitor, int last, GoesOn&& goes_on) {
  Ending end;
  for (; end.step <= last; ++end.step) {
    end.status = iteration.step();
    if (end.status != fine || !goes_on(end.step)) break;
    monitor.log_step(end.step);
  }
  return end;
}

void log_rhs(double rhs) { log_status("Norm of RHS:\t   %e", rhs); }

void start(Monitor& monitor, double residual, double rhs) {
  monitor.start(residual, rhs);
  log_status("Initial residual: %e", residual);
  log_rhs(monitor.reference());
}

Outcome already_correct(const Monitor& monitor) {
  log_status("The solution is already correct");
  return monitor.outcome(0);
}

Outcome finish(const Monitor& monitor, Ending end) {
  const Outcome outcome = monitor.finish(end.step);
  if (end.status != fine) log_warning("SQMR err: %d", end.status);
  return outcome;
}

// For the forms that have a status word.
Outcome finish_with_status(const Monitor& monitor, Ending end, int last) {
  Outcome outcome = finish(monitor, end);
  outcome.status = end.step > last ? unfinished : end.status;
  log_warning("SQMR 2 err: %d", outcome.status);
  return outcome;
}

template <class T>
Outcome solve(const LinearSystem& system, const Controls& controls) {
  Monitor monitor(method, controls, system.x, system.x_best);
  log_status("[SQMR solving before precon_solve t ...]");
  const double rhs = norm(system.b);
  if (rhs == 0) {
    log_status("Zero right hand side");
    log_rhs(rhs);
    clear(system.x);
    monitor.start(0, rhs);
    return monitor.outcome(0);
  }
  SymmetricQmr<T> iteration{Equations<T>(system)};
  start(monitor, iteration.residual(), rhs);
  if (monitor.converged()) return already_correct(monitor);

  const Ending end = iterate(iteration, monitor, controls.maxiter, [&](int step) {
    monitor.measure(iteration.residual());
    monitor.keep_if_best();
    return !monitor.has_stagnated(step) && !monitor.converged();
  });
  return finish_with_status(monitor, end, controls.maxiter);
}

template <class T>
Outcome solve_from_preconditioned_start(const LinearSystem& system, const Controls& controls) {
  log_status("[SQMR solving (%s prec.)...]", name_of(system.M));
  Monitor monitor(method, controls, system.x, system.x_best);
  const Equations<T> equations(system);
  const std::vector<T> first = equations.residual();
  monitor.start(norm(first), norm(system.b));
  log_status("Initial relative residual: %e", monitor.relative());
  log_status("Norm of RHS:       \t    %e", monitor.reference());
  if (monitor.measure(norm(first))) return already_correct(monitor);

  // A start that would not be finite leaves x as it was, and ends the run as a breakdown does.
  const int last = std::max(controls.maxiter, 1) - 1;
  std::vector<T> saved = equations.zeros();
  if (!stays_finite(equations.x, saved, [&] { equations.precondition(first, equations.x); }))
    return finish_with_status(monitor, {.status = sigma_breakdown}, last);
  SymmetricQmr<T> iteration(equations);
  monitor.measure(iteration.residual());
  monitor.reset_rate();
  log_status("Initial preconditioned relative residual: %e", monitor.relative());
  if (monitor.converged()) return already_correct(monitor);

  Ending end = iterate(iteration, monitor, last, [&](int) { return monitor.goes_on(iteration.gradient_residual()); });
  // The residual of conjugate gradients follows b − A·x by recursion from a start that M⁻¹ puts in its own units,
  // which without M are b's: far from x, it can fall below epsilon on rounding alone.
  if (monitor.converged()) monitor.confirm(norm(equations.residual()), norm(system.b), norm(first));
  const bool gave_up = end.status == fine && end.step <= last && !monitor.converged();
  if (gave_up) end.status = unfinished;
  return finish_with_status(monitor, end, last);
}

Outcome sqmr_alt(const LinearSystem& system, const Controls& controls) {
  return with_unit_rhs(system, controls, [](const LinearSystem& scaled, const Controls& in_units) {
    return with_scalar(scaled.A.is_complex,
                       [&]<class T>(T) { return solve_from_preconditioned_start<T>(scaled, in_units); });
  });
}

Outcome right_preconditioned(const LinearSystem& system, const Controls& controls) {
  log_status("[SQMR with right Precond solving (%s prec.)...]", name_of(system.M));
  Monitor monitor(method, controls, system.x, system.x_best);
  SymmetricQmr<double> iteration(Equations<>(system), Preconditioned::right);
  start(monitor, iteration.residual(), norm(system.b));
  const Ending end = iterate(iteration, monitor, controls.maxiter, [&](int) {
    monitor.measure(iteration.gradient_residual());
    monitor.keep_if_best();
    return !monitor.has_stalled() && !monitor.converged();
  });
  return finish(monitor, end);
}

Outcome sqmr_right(const LinearSystem& system, const Controls& controls) {
  return with_unit_rhs(system, controls, right_preconditioned);
}

Outcome sqmr_on_operator(const linop& A, vec& x, const vec& b, precon_t* M, const Controls& controls) {
  constexpr double negligible = 1e-32;
  log_status("[SQMR solving (%s prec.)... (linop)]", name_of(M));
  if (x.is_complex || b.is_complex) {
    Monitor monitor(linop_method, controls, x);
    const VecPtr r = make_vec(b.n, true);
    residual(A, x, b, *r);
    start(monitor, norm(*r), norm(b));
    return finish(monitor, {.status = rho_breakdown});
  }
  UnitRhs units;
  return units.run(A, x, b, nullptr, controls, [&](vec& unit_x, const vec& unit_b, vec*, const Controls& scaled) {
    Monitor monitor(linop_method, scaled, unit_x);
    SymmetricQmr<double> iteration({A, unit_x, unit_b, M}, Preconditioned::left, negligible);
    start(monitor, iteration.residual(), norm(unit_b));
    return finish(monitor, iterate(iteration, monitor, scaled.maxiter,
                                   [&](int) { return !monitor.measure(iteration.residual()); }));
  });
}

// A run that returns before its first step reports nothing.
int reported_with_status(const Outcome& outcome, int* status, solver* report) {
  if (status) *status = outcome.status;
  return outcome.iterations == 0 ? 0 : reported(outcome, report);
}

}  // namespace

Outcome sqmr(const LinearSystem& system, const Controls& controls) {
  return with_unit_rhs(system, controls, [](const LinearSystem& scaled, const Controls& in_units) {
    return with_scalar(scaled.A.is_complex, [&]<class T>(T) { return solve<T>(scaled, in_units); });
  });
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

int solve_sqmr_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter, int max_no_improve,
                     int* status, double epsilon, int criterion, solver* report) {
  const Controls controls{maxiter, epsilon, max_no_improve, criterion};
  return reported_with_status(run_entry(method, sqmr, {A, x, x_best, b, M}, controls, Scalars::real_or_complex), status,
                              report);
}

int solve_sqmr(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report) {
  return solve_sqmr_param(A, x, nullptr, b, M, maxiter, short_entry_stall_limit, nullptr, epsilon,
                          ITEX_SC_RELATIVE_RESIDUAL, report);
}

int solve_sqmr_param_alt(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter, int max_no_improve,
                         int* status, double epsilon, int criterion, solver* report) {
  const Controls controls{maxiter, epsilon, max_no_improve, criterion};
  return reported_with_status(run_entry(method, sqmr_alt, {A, x, x_best, b, M}, controls, Scalars::real_or_complex),
                              status, report);
}

int solve_sqmr_right_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                           int max_no_improve, double epsilon, int criterion, solver* report) {
  return reported(run_entry(method, sqmr_right, {A, x, x_best, b, M}, {maxiter, epsilon, max_no_improve, criterion}),
                  report);
}

int solve_sqmr_lo_param(const linop* A, vec* x, vec*, const vec* b, precon_t* M, int maxiter, int, double epsilon,
                        int criterion, solver* report) {
  TESSOLV_REQUIRE(source, A && x && b);
  TESSOLV_REQUIRE(source, A->m == x->n);
  TESSOLV_REQUIRE(source, A->m == b->n);
  const Controls controls{.maxiter = maxiter, .epsilon = epsilon, .criterion = criterion};
  return reported(or_abort([&] { return sqmr_on_operator(*A, *x, *b, M, controls); }), report);
}

int vec_save_debug(const vec* v, int is_complex, const char* path) {
  TESSOLV_REQUIRE(source, !is_complex || v->is_complex);
  std::FILE* const file = std::fopen(path, "w");
  if (!file) return log_error("Could not open %s. \n", path), 0;

  const int parts = is_complex ? 2 : 1;
  for (int part = 0; part < parts; ++part) {
    if (part == 1) std::fputs(" complex values \n", file);
    for (Offset i = 0; i < v->n; ++i) std::fprintf(file, "%24.16e\n", v->v[parts * i + part]);
  }
  const bool written = !std::ferror(file);
  if (std::fclose(file) != 0 || !written) return log_error("Could not close %s.", path), 0;
  return 1;
}
