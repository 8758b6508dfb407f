/*
 * Passes gemm and trsm on views to the Fortran BLAS routine for the element type. Each wrapper
 * returns at once if its output block is empty, takes sizes and leading dimensions from the views,
 * and hands every argument but the character lengths over by address. The routine is found by its
 * function type, so a further element type needs both a declared symbol and an instantiation.
 */
#include "dense/blas.hpp"

#include <algorithm>
#include <cstddef>
#include <tuple>

namespace {

// The trailing sizes are the lengths of the character arguments, which a Fortran callee may expect.
template <class T>
using Gemm = void(const tessolv::Op*, const tessolv::Op*, const int*, const int*, const int*, const T*, const T*,
                  const int*, const T*, const int*, const T*, T*, const int*, std::size_t, std::size_t);
template <class T>
using Trsm = void(const tessolv::Side*, const tessolv::Triangle*, const tessolv::Op*, const tessolv::Diagonal*,
                  const int*, const int*, const T*, const T*, const int*, T*, const int*, std::size_t, std::size_t,
                  std::size_t, std::size_t);

}  // namespace

extern "C" {
Gemm<float> sgemm_;
Gemm<double> dgemm_;
Gemm<tessolv::Complex> zgemm_;
Trsm<float> strsm_;
Trsm<double> dtrsm_;
Trsm<tessolv::Complex> ztrsm_;
}

namespace tessolv {
namespace {

// BLAS refuses a leading dimension of 0, even for an empty block.
template <class T>
int leading(DenseView<T> view) {
  return std::max(view.stride, 1);
}

}  // namespace

template <class T>
void gemm(std::type_identity_t<T> alpha, Op op_a, ConstView<T> a, Op op_b, ConstView<T> b, std::type_identity_t<T> beta,
          DenseView<T> c) {
  // Only an empty C ends the call here. With an inner dimension of 0, BLAS still scales C by beta.
  if (c.empty()) return;
  // The inner dimension is taken from A alone, and op(B) must agree with it. A transposed 5×3
  // block has depth 5.
  const int depth = op_a == Op::plain ? a.columns : a.rows, lda = leading(a), ldb = leading(b), ldc = leading(c);
  // std::get selects by pointer type, which works because the three signatures differ. The enums
  // have the BLAS letters as their char values, so their addresses serve as character arguments.
  std::get<Gemm<T>*>(std::tuple(&sgemm_, &dgemm_, &zgemm_))(&op_a, &op_b, &c.rows, &c.columns, &depth, &alpha, a.data,
                                                            &lda, b.data, &ldb, &beta, c.data, &ldc, 1, 1);
}

template <class T>
void trsm(Side side, Triangle triangle, Op op, ConstView<T> a, DenseView<T> b, Diagonal diagonal) {
  if (b.empty()) return;
  // The scale factor is fixed at 1, but needs a variable since Fortran takes its address.
  const T one = 1;
  const int lda = leading(a), ldb = leading(b);
  std::get<Trsm<T>*>(std::tuple(&strsm_, &dtrsm_, &ztrsm_))(&side, &triangle, &op, &diagonal, &b.rows, &b.columns, &one,
                                                            a.data, &lda, b.data, &ldb, 1, 1, 1, 1);
}

#define TESSOLV_INSTANTIATE(T)                                                   \
  template void gemm<T>(T, Op, ConstView<T>, Op, ConstView<T>, T, DenseView<T>); \
  template void trsm<T>(Side, Triangle, Op, ConstView<T>, DenseView<T>, Diagonal);
TESSOLV_INSTANTIATE(float)
TESSOLV_INSTANTIATE(double)
TESSOLV_INSTANTIATE(Complex)

}  // namespace tessolv
