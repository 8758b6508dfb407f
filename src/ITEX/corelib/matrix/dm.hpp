// The record `dm` from the inside. Of its exported routines only dm_new and the two sorts allocate; their throwing
// forms are here, and the others may be called as they are.
#pragma once

#include <span>

#include "ITEX/corelib/matrix/vec.hpp"
#include "dense/blas.hpp"
#include "tessolv/itex/dm.h"

namespace tessolv::itex {

struct FreeDm {
  void operator()(dm* A) const noexcept { dm_free(&A); }
};
using DmPtr = Owned<dm, FreeDm>;

DmPtr make_dm(Index m, Index n);  // zero

// The current m × n block. Whoever writes through it clears is_factored.
inline DenseView<double> view(const dm& A) { return {A.data, A.m, A.n, A.ld}; }

// The operation that a caller's 'N' or 'T', of either case, names.
constexpr Op op_named(char trans) { return trans == 'N' || trans == 'n' ? Op::plain : Op::transpose; }

// Sweeps of modified Gram-Schmidt over v. The coefficients, unless null, are added to.
void orthogonalise(ConstView<double> basis, std::span<double> v, double* coefficients, int passes);

// ils_sort_eigenvalues: `order` lists the positions by increasing modulus. `moduli` has room for as many values.
void sort_eigenvalues(std::span<const double> real, const double* imaginary, double* moduli, Index* order);

}  // namespace tessolv::itex
