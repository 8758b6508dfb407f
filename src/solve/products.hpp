// Products with the matrix as the caller passed it: not permuted, not scaled. T is double or Complex, as its type says.
// The blocks are n × nb and column-major, and must not overlap.
#pragma once

#include <utility>

#include "solve/solve.hpp"
#include "solve/vectors.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

// Y := A·X, or Aᵀ·X if the options say so and the type stores both triangles.
template <class T>
void form_product(const InputMatrix& matrix, const SolveOptions& options, Index nb, const T* x, T* y);

// R := B − A·X, transposed likewise. Returns the 1-norm of all of R.
template <class T>
double form_residual(const InputMatrix& matrix, const SolveOptions& options, Index nb, const T* x, const T* b, T* r,
                     Magnitude kind) {
  form_product(matrix, options, nb, x, r);
  return sum_over(options.threads, Offset{matrix.n()} * nb, [=](Offset i) {
    r[i] = b[i] - r[i];
    return magnitude(r[i], kind);
  });
}

// Of a real routine and its complex twin, the one for T.
template <class T>
constexpr auto twin_for(auto real, auto complex) {
  return std::get<is_complex<T>>(std::pair(real, complex));
}

inline constexpr auto amuxy_tessolv_ = form_product<double>;
inline constexpr auto c_amuxy_tessolv_ = form_product<Complex>;
inline constexpr auto amuxy_res_tessolv_ = form_residual<double>;
inline constexpr auto c_amuxy_res_tessolv_ = form_residual<Complex>;

}  // namespace tessolv
