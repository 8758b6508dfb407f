/* Dense vectors of length n: clearing, copying, combining and summing, on the OpenMP runtime's default threads.
 *
 * Every argument is passed by reference. A complex value is a pair of doubles, real part first. For n < 1 nothing is
 * touched and the sums are 0. With one thread a sum is formed in index order; with more, in another fixed order. */
#ifndef TESSOLV_KERNELS_VECTORS_H
#define TESSOLV_KERNELS_VECTORS_H

#include <stdint.h>

#include "tessolv/export.h"

TESSOLV_BEGIN_C

/* x := 0 */
TESSOLV_API void pvclri_(const int* n, int* x);
TESSOLV_API void pvclrr_(const int* n, double* x);
TESSOLV_API void pvclrr_32_(const int* n, float* x);
TESSOLV_API void cclrr_(const int* n, double* x); /* complex */

/* y := x */
TESSOLV_API void pvmovxy_(const int* n, const double* x, double* y);
TESSOLV_API void pvmovxy_32_(const int* n, const float* x, float* y);
TESSOLV_API void cmovxy_(const int* n, const double* x, double* y); /* complex */
TESSOLV_API void pimovxy_(const int* n, const intptr_t* x, intptr_t* y);
TESSOLV_API void pi4movxy_(const int* n, const int* x, int* y);
TESSOLV_API void pjmovxy_(const int* n, const int* x, int* y);
TESSOLV_API void pj4movxy_(const int* n, const int* x, int* y);

TESSOLV_API void pvrmxay_(const int* n, const double* a, const double* x, double* y); /* y := a x + y */
TESSOLV_API void pvrxayx_(const int* n, const double* a, double* x, const double* y); /* x := a x + y */
TESSOLV_API void pvaxyrz_(const int* n, const double* x, const double* y, double* z); /* z := x + y */
TESSOLV_API void pvsxyry_(const int* n, const double* x, double* y);                  /* y := y - x */
TESSOLV_API void pvaxyry_(const int* n, const double* x, double* y);                  /* y := y + x */

/* The square of the 2-norm. */
TESSOLV_API double pvnorm2_(const int* n, const double* x);
TESSOLV_API double cnorm2_(const int* n, const double* x); /* complex */

/* The sum of x(i) y(i). The complex one conjugates nothing, and returns as a Fortran function does. */
TESSOLV_API double pdscap1_(const int* n, const double* x, const double* y);
__extension__ TESSOLV_API double _Complex zscap1_(const int* n, const double* x, const double* y);

/* A solution that is refined in an accumulator, which has the solution's own precision. The c_ routines are complex. */

/* y := x, into the accumulator and out of it. */
TESSOLV_API void conv8_16_(const int* n, const double* x, double* y);
TESSOLV_API void conv16_8_(const int* n, const double* x, double* y);
TESSOLV_API void c_conv16_32_(const int* n, const double* x, double* y);
TESSOLV_API void c_conv32_16_(const int* n, const double* x, double* y);

/* x := x + dx, and s := the sum of the moduli of dx. */
TESSOLV_API void sum8_16_(const int* n, const double* dx, double* x, double* s);
TESSOLV_API void c_sum16_32_(const int* n, const double* dx, double* x, double* s);

TESSOLV_END_C

#endif
