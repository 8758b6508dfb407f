// The Fortran symbols of the real BLAS and LAPACK routines behind lapack_real.hpp and the by-value wrappers.
// The trailing sizes are the lengths of the character arguments, which a Fortran callee may expect.
#pragma once

#include <cstddef>

extern "C" {
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, std::size_t);
// Overwrites x with the solution and does not test for a zero diagonal, which would be divided by.
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx, std::size_t, std::size_t, std::size_t);
// Overwrites b with the product. The triangle a has order m when side is L, and n when it is R.
void dtrmm_(const char* side, const char* uplo, const char* trans, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb, std::size_t, std::size_t,
            std::size_t, std::size_t);

// ipiv needs min(m, n) entries.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info, std::size_t);
// Has no character arguments, hence no trailing lengths. A positive info means that U is singular
// and no inverse was formed.
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
void dsytrf_(const char* uplo, const int* n, double* a, const int* lda, int* ipiv, double* work, const int* lwork,
             int* info, std::size_t);
// Needs the uplo that dsytrf_ was given, with its factors and ipiv untouched. work holds n
// entries, with no length passed to check it.
void dsytri_(const char* uplo, const int* n, double* a, const int* lda, const int* ipiv, double* work, int* info,
             std::size_t);

// b carries the right-hand sides in and the solutions out, so ldb must cover the larger of m and
// n.
void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
            const int* ldb, double* work, const int* lwork, int* info, std::size_t);
// Leaves R on and above the diagonal and the reflectors of Q below it, with their min(m, n)
// factors in tau. dormqr_ needs both to apply Q.
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work, const int* lwork,
             int* info);
void dormqr_(const char* side, const char* trans, const int* m, const int* n, const int* k, double* a, const int* lda,
             const double* tau, double* c, const int* ldc, double* work, const int* lwork, int* info, std::size_t,
             std::size_t);

// vl and vu are read only for range V, il and iu only for range I. isuppz takes two entries per
// eigenvector.
void dsyevr_(const char* jobz, const char* range, const char* uplo, const int* n, double* a, const int* lda,
             const double* vl, const double* vu, const int* il, const int* iu, const double* abstol, int* found,
             double* w, double* z, const int* ldz, int* isuppz, double* work, const int* lwork, int* iwork,
             const int* liwork, int* info, std::size_t, std::size_t, std::size_t);
// A complex pair fills two neighbouring entries of wr and wi, positive imaginary part first, and
// its eigenvector two columns: real part, then imaginary.
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr, double* wi,
            double* vl, const int* ldvl, double* vr, const int* ldvr, double* work, const int* lwork, int* info,
            std::size_t, std::size_t);
// The eigenvalues are (alphar + i·alphai) / beta, left undivided because beta may be zero.
void dggev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* b, const int* ldb,
            double* alphar, double* alphai, double* beta, double* vl, const int* ldvl, double* vr, const int* ldvr,
            double* work, const int* lwork, int* info, std::size_t, std::size_t);

// Finds the rotation that turns (f, g) into (r, 0): f = 3 and g = 4 give cs = 0.6, sn = 0.8 and r
// = 5, up to a common sign.
void dlartg_(const double* f, const double* g, double* cs, double* sn, double* r);
// Applies a different rotation to each pair (x, y); incc steps through both c and s.
void dlartv_(const int* n, double* x, const int* incx, double* y, const int* incy, const double* c, const double* s,
             const int* incc);
// The root of x² + y², scaled so that the squares do not overflow: 3e200 and 4e200 give 5e200.
double dlapy2_(const double* x, const double* y);
}
