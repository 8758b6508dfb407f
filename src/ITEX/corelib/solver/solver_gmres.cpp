// Restarted GMRES with the preconditioner on the left.
#include "ITEX/corelib/solver/arnoldi.hpp"
#include "ITEX/corelib/solver/equations.hpp"

namespace tessolv::itex {
namespace {

constexpr Method method{
    .name = "GMRES", .source = "src/ITEX/corelib/solver_gmres", .step_level = status_level, .restarts = true};

}  // namespace

struct Gmres::Work {
  Arnoldi arnoldi;
  std::vector<double> r, product;
  double rhs = 0, first = 0;  // ‖b‖ and ‖b − A·x₀‖
  UnitRhs units;

  // r := M⁻¹·(b − A·x); returns its norm.
  double residual(const Equations<>& eq) {
    eq.residual(product);
    eq.precondition(product, r);
    return norm(r);
  }

  // M⁻¹ may map a residual that is not small to 0, and one that is not finite, as where A holds a NaN, to finite
  // values. A claim that could rest on either is checked against b − A·x itself.
  Outcome finish(const Equations<>& eq, Monitor& monitor, int count) {
    if (monitor.converged()) {
      eq.residual(product);
      const double unpreconditioned = norm(product);
      if (monitor.relative() == 0 || !std::isfinite(unpreconditioned)) monitor.confirm(unpreconditioned, rhs, first);
    }
    return monitor.finish(count);
  }

  // Runs one cycle, counts its steps and moves x. Returns whether the method goes on.
  bool cycle(const Equations<>& eq, vec* x_best, int maxiter, Monitor& monitor, int& step) {
    bool goes_on = true;
    Index best = 0;  // the best iterate is formed only once, when the cycle ends
    while (goes_on && !arnoldi.is_full()) {
      eq.multiply(arnoldi.newest(), product);
      eq.precondition(product, arnoldi.next());
      goes_on = arnoldi.append(arnoldi.orthogonalise(1)) && !monitor.measure(arnoldi.residual());
      if (goes_on && monitor.improves()) best = arnoldi.steps();
      goes_on = goes_on && step < maxiter && !monitor.has_stalled();
      if (goes_on) monitor.log_step(step++);
    }
    if (x_best && best > 0) {  // one that would not be finite is not kept
      stays_finite(values(*x_best), product, [&] {
        std::ranges::copy(eq.x, x_best->v);
        arnoldi._update_solution(values(*x_best), best);
      });
    }
    // An x that would not be finite stays as it was, and the run ends on its residual.
    if (!stays_finite(eq.x, product, [&] { arnoldi._update_solution(eq.x, arnoldi.steps()); })) {
      monitor.measure(residual(eq));
      return false;
    }
    return goes_on;
  }

  Outcome solve(const LinearSystem& system, const Controls& controls) {
    log_status("[GMRES (%d) solving...]", controls.restart);
    Monitor monitor(method, controls, system.x, system.x_best);
    monitor.log_criterion();
    monitor.log_stall_limit();
    const Equations<> eq(system);
    r.resize(eq.x.size());
    product.resize(eq.x.size());

    rhs = norm(eq.b);
    log_status("Norm of RHS:                %e", rhs);
    eq.precondition(eq.b, r);
    const double preconditioned_rhs = norm(r);
    log_status("Preconditioned norm of RHS: %e", preconditioned_rhs);
    double beta = residual(eq);
    first = norm(product);
    monitor.start(beta, preconditioned_rhs);
    log_status("Preconditioned residual:    %e", beta);
    if (controls.maxiter < 1) return finish(eq, monitor, 1);
    if (monitor.converged()) return finish(eq, monitor, 0);

    arnoldi.reserve(system.x.n, std::min(controls.restart, controls.maxiter));
    int step = 1;
    for (arnoldi.start(r, beta); cycle(eq, system.x_best, controls.maxiter, monitor, step); arnoldi.start(r, beta)) {
      beta = residual(eq);
      if (monitor.measure(beta)) {
        log_status("GMRES exit, rel.-res.: %e.", monitor.relative());
        break;
      }
      monitor.reset_rate();
    }
    return finish(eq, monitor, step);
  }
};

Gmres::Gmres() = default;
Gmres::Gmres(Gmres&&) noexcept = default;
Gmres& Gmres::operator=(Gmres&&) noexcept = default;
Gmres::~Gmres() = default;

void Gmres::reserve(Index n, Index steps) {
  if (!work_) work_ = std::make_unique<Work>();
  work_->r.resize(n);
  work_->product.resize(n);
  work_->arnoldi.reserve(n, steps);
  work_->units.reserve(n, false, false);
}

Outcome Gmres::solve(const LinearSystem& system, const Controls& controls) {
  if (!work_) work_ = std::make_unique<Work>();
  Work& work = *work_;
  return with_unit_rhs(
      system, controls.with_positive_restart(),
      [&](const LinearSystem& scaled, const Controls& in_units) { return work.solve(scaled, in_units); }, work.units);
}

Outcome gmres(const LinearSystem& system, const Controls& controls) { return Gmres().solve(system, controls); }

}  // namespace tessolv::itex

using namespace tessolv::itex;

int solve_gmres_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter, int max_no_improve,
                      double epsilon, int criterion, int restart, solver* report) {
  const Controls controls{maxiter, epsilon, max_no_improve, criterion, restart};
  return reported(run_entry(method, gmres, {A, x, x_best, b, M}, controls), report);
}

int solve_gmres(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report) {
  return reported(run_entry(method, gmres, {A, x, nullptr, b, M}, {maxiter, epsilon}), report);
}
