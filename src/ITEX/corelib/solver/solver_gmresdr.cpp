// GMRES with deflated restarting (Morgan), on A·M⁻¹·u = b − A·x₀. A restart keeps the harmonic Ritz vectors of the
// eigenvalues nearest 0, which slow plain GMRES down because it must find them again in every cycle.
#include "ITEX/corelib/matrix/dm.hpp"
#include "ITEX/corelib/solver/arnoldi.hpp"
#include "ITEX/corelib/solver/equations.hpp"
#include "base/team.hpp"
#include "tessolv/itex/lapack_calls.h"

namespace tessolv::itex {
namespace {

constexpr Method method{
    .name = "GMRESDR", .source = "src/ITEX/corelib/solver_gmresdr", .step_level = status_level, .restarts = true};

constexpr Index most_kept = 20;

DmPtr copy_of(ConstView<double> a) {
  DmPtr copy = make_dm(a.rows, a.columns);
  for (Index j = 0; j < a.columns; ++j) std::ranges::copy(a.column(j), view(*copy).column(j).begin());
  return copy;
}

// The coordinates, in the full basis of a cycle with the (m + 1) × m matrix H, of the next cycle's first vectors:
// at most `wanted` harmonic Ritz vectors, then the direction of the residual, all orthonormal. Null if none are found.
DmPtr deflation_basis(ConstView<double> H, Index wanted) {
  const Index m = H.columns;
  const double h = H(m, m - 1);
  const auto square = H.row_range(0, m);

  // With Hₘᵀ·f = eₘ, the vector (f, −1/h) is orthogonal to the columns of H, as the residual is.
  std::vector<double> direction(m + 1);
  direction[m - 1] = 1;
  direction[m] = -1 / h;
  vec f = as_vec(std::span(direction).first(m));
  if (dm_solve_vec(copy_of(square).get(), &f, 'T') != 0) return nullptr;

  // The harmonic Ritz pairs are the eigenpairs of Hₘ + h²·f·eₘᵀ.
  const DmPtr ritz = copy_of(square), vectors = make_dm(m, m);
  axpy(h * h, values(f), view(*ritz).column(m - 1));
  if (!std::isfinite(norm(view(*ritz).column(m - 1)))) return nullptr;
  std::vector<double> real(m), imaginary(m), work(std::size_t{8} * (m + 1));
  if (c_dgeev('N', 'V', m, ritz->data, m, real.data(), imaginary.data(), nullptr, 1, vectors->data, m, work.data(),
              static_cast<int>(work.size())) != 0)
    return nullptr;
  std::vector<Index> order(m);
  sort_eigenvalues(real, imaginary.data(), work.data(), order.data());

  const bool splits_pair = imaginary[order[wanted - 1]] > 0;
  const Index kept = splits_pair ? wanted - 1 : wanted;
  if (kept == 0) return nullptr;
  DmPtr P = make_dm(m + 1, kept + 1);
  dm_copy_from_columns(P.get(), vectors.get(), order.data(), kept);
  std::ranges::copy(direction, view(*P).column(kept).begin());
  dm_orthonormalise(P.get());
  return std::isfinite(norm(std::span(P->data, P->size))) ? std::move(P) : nullptr;
}

// The leading columns of V become V·P. Going by blocks of rows spares a second basis.
void recombine(DenseView<double> V, ConstView<double> P) {
  constexpr Index block_rows = 512;
  const DmPtr block = make_dm(block_rows, P.columns);
  for (Index first = 0, rows = 0; first < V.rows; first += rows) {
    rows = std::min(block_rows, V.rows - first);
    const auto product = view(*block).row_range(0, rows);
    gemm(1, Op::plain, V.row_range(first, rows), Op::plain, P, 0, product);
    for (Index j = 0; j < P.columns; ++j) std::ranges::copy(product.column(j), &V(first, j));
  }
}

class DeflatedGmres {
 public:
  DeflatedGmres(const LinearSystem& system, Index m) : eq_(system), H_(make_dm(checked_count(Offset{m} + 1), m)) {
    arnoldi_.reserve(system.x.n, m);
    start_plainly();
  }

  double residual() const { return arnoldi_.residual(); }

  // False at a breakdown.
  bool step() {
    if (arnoldi_.is_full() && !restart()) return false;
    eq_.precondition(arnoldi_.newest(), z_);
    eq_.multiply(z_, arnoldi_.next());
    return append(arnoldi_.orthogonalise(2));
  }

  // Adds to x what the present cycle has found. An x that would not be finite, as from a preconditioner that
  // overflows, stays as it was, and then this returns false.
  bool move() {
    if (arnoldi_.steps() == 0) return true;
    std::vector<double> u = eq_.zeros();
    arnoldi_._update_solution(u, arnoldi_.steps());
    eq_.precondition(u, z_);
    return stays_finite(eq_.x, u, [&] { axpy(1.0, z_, eq_.x); });
  }

  // ‖b − A·x‖, which the estimate follows only while x moves.
  double true_residual() {
    eq_.residual(r_);
    return norm(r_);
  }

 private:
  bool append(std::span<const double> column) {
    const auto stored = view(*H_).column(arnoldi_.steps());
    std::fill(std::ranges::copy(column, stored.begin()).out, stored.end(), 0.0);
    return arnoldi_.append(column);
  }

  bool restart() {
    if (!move()) return false;
    eq_.residual(r_);
    const Index wanted = std::min(most_kept, H_->n - 1);
    const DmPtr P = wanted > 0 ? deflation_basis(view(*H_), wanted) : nullptr;
    if (!P || !start_deflated(view(*P))) start_plainly();
    return true;
  }

  void start_plainly() { arnoldi_.start(r_, norm(r_)); }

  // V := V·P and H := Pᵀ·H·P, without P's last row and column on the right.
  bool start_deflated(ConstView<double> P) {
    const Index m = H_->n, kept = P.columns - 1;
    const DmPtr half = make_dm(m + 1, kept), projected = make_dm(kept + 1, kept);
    const SerialBlas serial;
    gemm(1, Op::plain, view(*H_), Op::plain, P.block(0, 0, m, kept), 0, view(*half));
    gemm(1, Op::transpose, P, Op::plain, view(*half), 0, view(*projected));
    recombine(arnoldi_.basis(), P);

    std::vector<double> coordinates(kept + 1);
    for (Index j = 0; j <= kept; ++j) coordinates[j] = dot(arnoldi_.basis().column(j), r_);
    // The estimates see only the part of the residual that is in the basis, and rounding can let the rest take over.
    if (norm(coordinates) < least_captured * norm(r_)) return false;
    arnoldi_.start_within_basis(coordinates);
    for (Index j = 0; j < kept; ++j) {
      if (!append(view(*projected).column(j))) return false;
    }
    return true;
  }

  static constexpr double least_captured = 0.9;

  const Equations<> eq_;
  Arnoldi arnoldi_;
  const DmPtr H_;  // as it was before the rotations
  std::vector<double> r_ = eq_.residual(), z_ = eq_.zeros();
};

Outcome solve(const LinearSystem& system, const Controls& controls) {
  log_status("[GMRESRD (%d) solving...]", controls.restart);
  Monitor monitor(method, controls, system.x);
  monitor.log_criterion();
  monitor.log_stall_limit();
  const int last = std::max(controls.maxiter, 1);
  DeflatedGmres iteration(system, std::min(controls.restart, last));
  const double rhs = norm(system.b), first = iteration.residual();
  log_status("Preconditioned residual:    %e", first);
  log_status("Norm of RHS:                %e", rhs);
  monitor.start(first, rhs);
  if (controls.maxiter < 0 || monitor.converged()) return monitor.finish(0);

  int steps = 0;
  while (iteration.step() && ++steps < last && !monitor.measure(iteration.residual())) monitor.log_step(steps);
  monitor.measure(iteration.residual());
  if (!iteration.move()) monitor.measure(iteration.true_residual());
  // The estimate follows b − A·x only while M⁻¹ is linear and does not lose the vectors that it maps.
  if (monitor.converged()) monitor.confirm(iteration.true_residual(), rhs, first);
  return monitor.finish(steps);
}

}  // namespace

Outcome gmres_dr(const LinearSystem& system, const Controls& controls) {
  return with_unit_rhs(system, controls.with_positive_restart(), [](const LinearSystem& scaled, const Controls& c) {
    const Outcome outcome = solve(scaled, c);
    if (scaled.x_best) assign(*scaled.x_best, scaled.x);
    return outcome;
  });
}

}  // namespace tessolv::itex

using namespace tessolv::itex;

int do_gmresdr(const smat* A, precon_t* M, const vec* b, vec* x, vec* x_best, int maxiter, int max_no_improve,
               double epsilon, int criterion, int restart, solver* report) {
  const Controls controls{maxiter, epsilon, max_no_improve, criterion, restart};
  return reported(run_entry(method, gmres_dr, {A, x, x_best, b, M}, controls), report);
}

int solve_gmresdr_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter, int max_no_improve,
                        double epsilon, int criterion, int restart, solver* report) {
  return do_gmresdr(A, M, b, x, x_best, maxiter, max_no_improve, epsilon, criterion, restart, report);
}

int solve_gmresdr(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report) {
  return reported(run_entry(method, gmres_dr, {A, x, nullptr, b, M}, {maxiter, epsilon}), report);
}
