// BLAS and LAPACK with the scalars passed by value.
#include "tessolv/itex/lapack_calls.h"

#include "ITEX/corelib/matrix/dm.hpp"
#include "base/team.hpp"
#include "dense/lapack_symbols.hpp"

using namespace tessolv;

void c_dgemm(char transa, char transb, int m, int n, int k, double alpha, const double* A, int lda, const double* B,
             int ldb, double beta, double* C, int ldc) {
  const SerialBlas serial;
  // m, n and k describe the operands after op, while a view needs the stored shape. For a
  // transposed A with m = 2 and k = 3 the stored array has 3 rows and 2 columns, so the counts are
  // swapped and the stride is kept.
  const auto operand = [](Op op, const double* data, int rows, int columns, int stride) {
    return op == Op::plain ? ConstView<double>(data, rows, columns, stride)
                           : ConstView<double>(data, columns, rows, stride);
  };
  const Op op_a = itex::op_named(transa), op_b = itex::op_named(transb);
  gemm(alpha, op_a, operand(op_a, A, m, k, lda), op_b, operand(op_b, B, k, n, ldb), beta, DenseView(C, m, n, ldc));
}

void c_dgemv(char trans, int m, int n, double alpha, const double* A, int lda, const double* x, int incx, double beta,
             double* y, int incy) {
  const SerialBlas serial;
  // Fortran takes each argument by address. The trailing 1 is the hidden length of the character
  // argument.
  dgemv_(&trans, &m, &n, &alpha, A, &lda, x, &incx, &beta, y, &incy, 1);
}

// The pivots written to ipiv count from 1, as LAPACK has it, and c_dgetrs expects them unchanged.
void c_dgetrf(int m, int n, double* A, int lda, int* ipiv, int* info) {
  const SerialBlas serial;
  dgetrf_(&m, &n, A, &lda, ipiv, info);
}

void c_dgetrs(char trans, int n, int nrhs, const double* A, int lda, const int* ipiv, double* B, int ldb, int* info) {
  const SerialBlas serial;
  dgetrs_(&trans, &n, &nrhs, A, &lda, ipiv, B, &ldb, info, 1);
}

void c_dtrsv(char uplo, char trans, char diag, int n, const double* A, int lda, double* x, int incx) {
  const SerialBlas serial;
  // One hidden length for each of the three character arguments, in their order.
  dtrsv_(&uplo, &trans, &diag, &n, A, &lda, x, &incx, 1, 1, 1);
}

void c_dtrmm(char side, char uplo, char transa, char diag, int m, int n, double alpha, const double* A, int lda,
             double* B, int ldb) {
  const SerialBlas serial;
  dtrmm_(&side, &uplo, &transa, &diag, &m, &n, &alpha, A, &lda, B, &ldb, 1, 1, 1, 1);
}

// Returns info instead of taking a pointer for it. With lwork = -1 LAPACK only writes the
// workspace size it wants to work[0].
int c_dgeqrf(int m, int n, double* A, int lda, double* tau, double* work, int lwork) {
  const SerialBlas serial;
  int info = 0;
  dgeqrf_(&m, &n, A, &lda, tau, work, &lwork, &info);
  return info;
}

// A and tau are the reflectors as c_dgeqrf leaves them, and k is how many of them to apply.
int c_dormqr(char side, char trans, int m, int n, int k, double* A, int lda, const double* tau, double* C, int ldc,
             double* work, int lwork) {
  const SerialBlas serial;
  int info = 0;
  dormqr_(&side, &trans, &m, &n, &k, A, &lda, tau, C, &ldc, work, &lwork, &info, 1, 1);
  return info;
}

// A is overwritten. A complex conjugate pair takes two neighbouring places in wr and wi.
int c_dgeev(char jobvl, char jobvr, int n, double* A, int lda, double* wr, double* wi, double* vl, int ldvl, double* vr,
            int ldvr, double* work, int lwork) {
  const SerialBlas serial;
  int info = 0;
  dgeev_(&jobvl, &jobvr, &n, A, &lda, wr, wi, vl, &ldvl, vr, &ldvr, work, &lwork, &info, 1, 1);
  return info;
}

// The rotation satisfies cs·f + sn·g = r and takes (f, g) to (r, 0).
void c_dlartg(double f, double g, double* cs, double* sn, double* r) { dlartg_(&f, &g, cs, sn, r); }

// The one stride incc serves both c and s.
void c_dlartv(int n, double* x, int incx, double* y, int incy, const double* c, const double* s, int incc) {
  dlartv_(&n, x, &incx, y, &incy, c, s, &incc);
}

// The length √(x² + y²) without needless overflow in the squares: 5 for 3 and 4.
double c_dlapy2(double x, double y) { return dlapy2_(&x, &y); }
