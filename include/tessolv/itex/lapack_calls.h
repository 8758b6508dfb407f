/* BLAS and LAPACK with the scalars passed by value. Each wrapper has the arguments of the routine of the same name
 * without "c_", runs it on the calling thread and returns its info, where it has one. */
#ifndef TESSOLV_ITEX_LAPACK_CALLS_H
#define TESSOLV_ITEX_LAPACK_CALLS_H

#include "tessolv/export.h"

TESSOLV_BEGIN_C

TESSOLV_API void c_dgemm(char transa, char transb, int m, int n, int k, double alpha, const double* A, int lda,
                         const double* B, int ldb, double beta, double* C, int ldc);
TESSOLV_API void c_dgemv(char trans, int m, int n, double alpha, const double* A, int lda, const double* x, int incx,
                         double beta, double* y, int incy);
TESSOLV_API void c_dgetrf(int m, int n, double* A, int lda, int* ipiv, int* info);
TESSOLV_API void c_dgetrs(char trans, int n, int nrhs, const double* A, int lda, const int* ipiv, double* B, int ldb,
                          int* info);
TESSOLV_API void c_dtrsv(char uplo, char trans, char diag, int n, const double* A, int lda, double* x, int incx);
TESSOLV_API void c_dtrmm(char side, char uplo, char transa, char diag, int m, int n, double alpha, const double* A,
                         int lda, double* B, int ldb);
TESSOLV_API int c_dgeqrf(int m, int n, double* A, int lda, double* tau, double* work, int lwork);
TESSOLV_API int c_dormqr(char side, char trans, int m, int n, int k, double* A, int lda, const double* tau, double* C,
                         int ldc, double* work, int lwork);
TESSOLV_API int c_dgeev(char jobvl, char jobvr, int n, double* A, int lda, double* wr, double* wi, double* vl, int ldvl,
                        double* vr, int ldvr, double* work, int lwork);
TESSOLV_API void c_dlartg(double f, double g, double* cs, double* sn, double* r);
TESSOLV_API void c_dlartv(int n, double* x, int incx, double* y, int incy, const double* c, const double* s, int incc);
TESSOLV_API double c_dlapy2(double x, double y);

TESSOLV_END_C

#endif
