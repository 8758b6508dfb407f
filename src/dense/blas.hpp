// Level-3 BLAS on views, for float, double and Complex. Call it inside run_team or under a SerialBlas.
#pragma once

#include "dense/view.hpp"

namespace tessolv {

enum class Op : char { plain = 'N', transpose = 'T', adjoint = 'C' };
enum class Side : char { left = 'L', right = 'R' };
enum class Triangle : char { lower = 'L', upper = 'U' };
enum class Diagonal : char { stored = 'N', unit = 'U' };

// C := alpha · op(A) · op(B) + beta · C
template <class T>
void gemm(std::type_identity_t<T> alpha, Op op_a, ConstView<T> a, Op op_b, ConstView<T> b, std::type_identity_t<T> beta,
          DenseView<T> c);

// B := op(A)⁻¹ · B from the left, B := B · op(A)⁻¹ from the right
template <class T>
void trsm(Side side, Triangle triangle, Op op, ConstView<T> a, DenseView<T> b, Diagonal diagonal = Diagonal::stored);

}  // namespace tessolv
