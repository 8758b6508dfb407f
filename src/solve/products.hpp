// Products with the matrix as the caller passed it: not permuted, not scaled. T is double or Complex, as its type says.
// The blocks are n × nb and column-major, and must not overlap.
#pragma once

#include "solve/solve.hpp"
#include "solve/vectors.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

// Y := A·X, or Aᵀ·X if the options say so and the type stores both triangles.
template <class T>
void amuxy_tessolv_(const InputMatrix& matrix, const SolveOptions& options, Index nb, const T* x, T* y);

// R := B − A·X, transposed likewise. Returns the 1-norm of all of R.
template <class T>
double amuxy_res_tessolv_(const InputMatrix& matrix, const SolveOptions& options, Index nb, const T* x, const T* b,
                          T* r, Magnitude kind = Magnitude::parts) {
  amuxy_tessolv_(matrix, options, nb, x, r);
  return sum_over(options.threads, Offset{matrix.n()} * nb, [=](Offset i) {
    r[i] = b[i] - r[i];
    return magnitude(r[i], kind);
  });
}

}  // namespace tessolv
