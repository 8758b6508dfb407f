// The small problem behind one row or column of an approximate inverse: to combine the rows J of a matrix so that they
// come close to a given row on the columns K,
//
//   min ‖Bᵀ·x − b‖  with  B = A(J, K).
//
// One object serves a whole set-up. Its arrays only grow, and no step does work of the order of A.
#pragma once

#include "ITEX/corelib/matrix/smat.hpp"
#include "ITEX/corelib/precon/sparse_row.hpp"
#include "ITEX/corelib/solver/lsqr.hpp"

namespace tessolv::itex {

class LocalProblem {
 public:
  explicit LocalProblem(const smat& A) : A_(view(A)), b_(A.n) {}

  // Each of these chooses K and sets b to zero. K becomes the given columns; or those first ≤ c < end in which the
  // rows J have entries, in the order of their discovery; or those below `end`, and `extra`, ascending.
  void use_columns(std::span<const Index> K);
  void discover_columns(std::span<const Index> J, Index first, Index end);
  void collect_columns(std::span<const Index> J, Index end, Index extra = none);

  // Forms B, whose rows ascend if K does. With pin_empty_rows, for K = J, a row without entries gets a warning and the
  // equation xₖ = 0.
  void extract(std::span<const Index> J, bool pin_empty_rows = false);

  // b := e_c for a column of K, and b := −A(row, K).
  void aim_at_unit_vector(Index c) { b_[c] = 1; }
  void aim_at_cancelling(Index row);

  std::span<const Index> columns() const { return b_.columns(); }
  std::span<const double> rhs() const { return b_.values(); }
  smat& matrix() { return *B_; }

  // Both solve with B and b divided by powers of two to a largest magnitude in [1, 2), and scale x back: LSQR squares
  // its norms, which would overflow or vanish far inside the range of the entries. So 2ᵏ·B and 2ʲ·b give 2ʲ⁻ᵏ·x, bit
  // for bit.
  void solve_by_lsqr(Lsqr& lsqr, std::span<double> x);
  // A problem whose rank is deficient gives x = 0. `dense` is the room for B.
  void solve_by_qr(std::vector<double>& dense, std::span<double> x);

 private:
  // The power of two that B and b were divided by; x is to be multiplied by 2^(b − B).
  struct Exponents {
    int B, b;
  };
  Exponents scale_to_unity();

  SmatView<double> A_;
  SparseRow b_;  // its columns are K
  std::vector<Index> sorted_, ia_, ja_;
  std::vector<double> a_, solution_, work_;
  std::vector<double> scaled_a_, scaled_rhs_;  // by scale_to_unity
  Wrapper<smat> B_;
};

// Runs the action and adds its time to `seconds`.
template <class Action>
void timed(double& seconds, Action&& action) {
  const Stopwatch watch;
  action();
  seconds += watch.seconds();
}

}  // namespace tessolv::itex
