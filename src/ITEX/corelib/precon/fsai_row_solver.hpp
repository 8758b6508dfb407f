// The coefficients of one row of a factorized approximate inverse, by any of XFSAI's methods.
#pragma once

#include "ITEX/corelib/precon/local_problem.hpp"
#include "ITEX/corelib/solver/krylov.hpp"

namespace tessolv::itex {

class RowSolver {
 public:
  RowSolver(const smat& A, int method);

  // The x for which A(row, ·) + xᵀ·A(J, ·) is least on the columns before `end`; the sub-system methods make it vanish
  // on J. Only the restricted method heeds `lowest`. A problem without equations, or one that cannot be solved, gives
  // 0.
  void solve(Index row, std::span<const Index> J, Index lowest, Index end, std::span<double> x);

  double build_seconds = 0, solve_seconds = 0;

 private:
  void build_B(Index row, std::span<const Index> J, Index lowest, Index end);
  void solve_B(std::span<const Index> J, std::span<double> x);
  void reserve_dense(Index unknowns, Index equations);
  void solve_restricted(std::span<const Index> J, std::span<double> x);
  void solve_subsystem(std::span<double> x);

  const smat& A_;
  int method_;
  LocalProblem problem_;
  Lsqr lsqr_;
  Gmres gmres_;
  RsInfoPtr restriction_;
  std::vector<double> dense_;
  Index dense_unknowns_ = 0;
};

}  // namespace tessolv::itex
