/* The small classes of preconditioners. tessolv/itex/precon.h says what holds for every class. */
#ifndef TESSOLV_ITEX_PRECON_SIMPLE_H
#define TESSOLV_ITEX_PRECON_SIMPLE_H

#include "tessolv/itex/precon.h"

TESSOLV_BEGIN_C

/* DUMMY: the identity. It needs no set-up. */
TESSOLV_DATA extern const precon_t dummy_class;
TESSOLV_API precon_t* precon_dummy_create(void);
TESSOLV_API vec* precon_dummy(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_dummy_free(precon_t* self);

/* DIAG: the diagonal of a real or complex matrix, with 1 in place of 0. */
TESSOLV_DATA extern const precon_t diag_class;
TESSOLV_API precon_t* precon_diag_create(void);
TESSOLV_API int precon_diag_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_diag(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_diag_free(precon_t* self);

/* SOR: symmetric over-relaxation sweeps with a real matrix, which must outlive the object. They start from what x
 * holds. Each application reads dparam[0], omega (1), and iparam[0], the number of sweeps (2). */
TESSOLV_DATA extern const precon_t sor_class;
TESSOLV_API precon_t* precon_sor_create(void);
TESSOLV_API precon_t* precon_sor_create_param(double omega, int sweeps);
TESSOLV_API int precon_sor_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_sor(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_sor_free(precon_t* self);

/* LU: the exact factorization by the direct solver. The matrix must outlive the object. */
TESSOLV_DATA extern const precon_t lu_class;
TESSOLV_API precon_t* precon_lu_create(void);
TESSOLV_API int precon_lu_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_lu(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_lu_free(precon_t* self);

/* CP_DIRECT: the constraint preconditioner [diag(H) B; B' C] of a real saddle-point matrix [H B; B' C], factorized
 * exactly. iparam[0] is the order of C, which is guessed if it is negative (the default). The set-up returns the
 * entries of the factors, at least 1. */
TESSOLV_DATA extern const precon_t cp_direct_class;
TESSOLV_API precon_t* precon_cp_direct_create(void);
TESSOLV_API precon_t* precon_cp_direct_create_param(int constraints);
TESSOLV_API int precon_cp_direct_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_cp_direct(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_cp_direct_free(precon_t* self);

/* SAINV and BAINV are not available: the set-up fails, and an application writes a line and leaves x as it is. */
TESSOLV_DATA extern const precon_t sainv_class;
TESSOLV_API precon_t* precon_sainv_create(void);
TESSOLV_API int precon_sainv_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_sainv(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_sainv_free(precon_t* self);

TESSOLV_DATA extern const precon_t bainv_class;
TESSOLV_API precon_t* precon_bainv_create(void);
TESSOLV_API int precon_bainv_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_bainv(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_bainv_free(precon_t* self);

TESSOLV_END_C

#endif
