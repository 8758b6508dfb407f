/* Factorizations of a dense block that perturb small pivots instead of failing, and the solves with them.
 *
 * They follow LAPACK: arguments by reference, column-major blocks, indices from 1, complex values as pairs of doubles.
 * A bad argument sets `info` to minus its position and is reported through xerbla_; otherwise `info` is 0.
 *
 * A pivot of size at most `eps` becomes eps with its own sign, and is counted in `npert`. With eps = 0 only exact zeros
 * are replaced, by 1e-8 (1e-13 in complete pivoting); in single precision so it is for any eps up to 5e-8. `npos` and
 * `nneg` count the positive and negative eigenvalues. The counters are added to, never cleared. */
#ifndef TESSOLV_KERNELS_DENSE_H
#define TESSOLV_KERNELS_DENSE_H

#include "tessolv/export.h"

TESSOLV_BEGIN_C

/* P A P' = L U of an m x n block, each pivot the last of the largest that are left on the diagonal. Step k exchanged
 * rows and columns k and ipiv(k). */
TESSOLV_API void dgetf2_tessolv_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* npert,
                                 int* npos, int* nneg, const double* eps, int* info);
TESSOLV_API void sgetf2_tessolv_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* npert, int* npos,
                                 int* nneg, const double* eps, int* info);
TESSOLV_API void zgetf2_tessolv_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* npert,
                                 const double* eps, int* info);

/* The same in blocks of 80 columns, each of which seeks its pivots on its own part of the diagonal. */
TESSOLV_API void sgetrf_p_tessolv_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* npert,
                                   int* npos, int* nneg, const double* eps, int* info);

/* P A Q = L U with complete pivoting. Step k exchanged row k with ipiv(k) and column k with jpiv(k). No argument is
 * checked. */
TESSOLV_API void dgetc2_tessolv_(const int* n, double* a, const int* lda, int* ipiv, int* jpiv, int* npert,
                                 const double* eps, int* info);
TESSOLV_API void zgetc2_tessolv_(const int* n, double* a, const int* lda, int* ipiv, int* jpiv, int* npert,
                                 const double* eps, int* info);

/* The Bunch-Kaufman factorization L D L' of a symmetric block, or L D L^H of a Hermitian one (zhetf2), stored as
 * LAPACK's xSYTF2 stores it. Only the lower triangle is touched; `uplo` is not read. */
TESSOLV_API void dsytf2_tessolv_(const char* uplo, const int* n, double* a, const int* lda, int* ipiv, int* npert,
                                 int* npos, int* nneg, const double* eps, int* info);
TESSOLV_API void ssytf2_tessolv_(const char* uplo, const int* n, float* a, const int* lda, int* ipiv, int* npert,
                                 int* npos, int* nneg, const double* eps, int* info);
TESSOLV_API void zsytf2_tessolv_(const char* uplo, const int* n, double* a, const int* lda, int* ipiv, int* npert,
                                 const double* eps, int* info);
TESSOLV_API void zhetf2_tessolv_(const char* uplo, const int* n, double* a, const int* lda, int* ipiv, int* npert,
                                 const double* eps, int* info);

/* The pieces of a solve with that factor, on the n x nrhs block B. L includes the interchanges. */
typedef void tessolv_block_solve(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda,
                                 const int* ipiv, double* b, const int* ldb, int* info);
typedef void tessolv_block_solve_32(const char* uplo, const int* n, const int* nrhs, const float* a, const int* lda,
                                    const int* ipiv, float* b, const int* ldb, int* info);

/* B := inv(D) inv(L) B */
TESSOLV_API tessolv_block_solve dsytrs_bklfw_tessolv_, zsytrs_bklfw_tessolv_, zhetrs_bklfw_tessolv_;
TESSOLV_API tessolv_block_solve_32 ssytrs_bklfw_tessolv_;

/* B := inv(L) B */
TESSOLV_API tessolv_block_solve dsytrs_bklfw_noscal_tessolv_, zsytrs_bklfw_noscal_tessolv_,
    zhetrs_bklfw_noscal_tessolv_;
TESSOLV_API tessolv_block_solve_32 ssytrs_bklfw_noscal_tessolv_;

/* B := inv(D) B */
TESSOLV_API tessolv_block_solve dsytrs_bkl_scal_tessolv_, zsytrs_bkl_scal_tessolv_, zhetrs_bkl_scal_tessolv_;
TESSOLV_API tessolv_block_solve_32 ssytrs_bkl_scal_tessolv_;

/* B := inv(L') B, or inv(L^H) B */
TESSOLV_API tessolv_block_solve dsytrs_bklbw_tessolv_, zsytrs_bklbw_tessolv_, zhetrs_bklbw_tessolv_;
TESSOLV_API tessolv_block_solve_32 ssytrs_bklbw_tessolv_;

TESSOLV_END_C

#endif
