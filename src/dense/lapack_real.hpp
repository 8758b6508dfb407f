// Real LAPACK drivers on views, for small dense problems. Each holds BLAS to the calling thread, finds its own
// workspace (so it may throw std::bad_alloc) and returns LAPACK's info. Pivots count from 1, as LAPACK's do.
#pragma once

#include <span>
#include <vector>

#include "dense/blas.hpp"

namespace tessolv::lapack {

// Workspace that a loop over many small problems keeps from one to the next.
struct Scratch {
  std::vector<double> reals;
  std::vector<int> integers;
};

// y := alpha · op(A) · x + beta · y
void gemv(double alpha, Op op, ConstView<double> a, const double* x, double beta, double* y);

// A = P·L·U in place. Needs no workspace.
int factor_lu(DenseView<double> a, int* pivots);
// b := op(A)⁻¹ · b from the factors of a square A. Needs no workspace.
int solve_lu(Op op, ConstView<double> lu, const int* pivots, std::span<double> b);
// Replaces the factors of a square A by A⁻¹.
int invert_from_lu(DenseView<double> lu, const int* pivots);

// A := A⁻¹ for the symmetric A that the lower triangle defines. Both triangles are written.
int invert_symmetric(DenseView<double> a, Scratch& scratch);

// The least-squares or minimum-norm solution of op(A)·x = b, left at the front of b, which has room for the larger
// dimension of A. Destroys A. An empty `work` stands for a temporary one.
int solve_least_squares(Op op, DenseView<double> a, std::span<double> b, std::span<double> work = {});

// The eigenvalues, ascending, of the symmetric A that the upper triangle defines, and its eigenvectors as the
// columns of `vectors`. Destroys A.
int symmetric_eigenpairs(DenseView<double> a, double* values, DenseView<double> vectors, Scratch& scratch);

// The eigenvalues of the pencil (A, B). Destroys both.
int generalized_eigenvalues(DenseView<double> a, DenseView<double> b, double* real, double* imaginary);

}  // namespace tessolv::lapack
