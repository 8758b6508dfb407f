/* Preconditioners for real saddle-point matrices [H B; B' 0], whose constraint rows come last. Both are symmetric. */
#ifndef TESSOLV_ITEX_SADDLE_POINT_H
#define TESSOLV_ITEX_SADDLE_POINT_H

#include "tessolv/itex/precon.h"

TESSOLV_BEGIN_C

/* AUGBLOCK: the block diagonal [H + B B', I], with the number of constraints from smat_guess_constraint_size. The first
 * block is solved by at most 300 steps of PCG, to 1e-6, so the preconditioner is only nearly linear. It has no
 * parameters. */
TESSOLV_DATA extern const precon_t augblock_class;
TESSOLV_API precon_t* precon_augblock_create(void);
TESSOLV_API precon_t* precon_augblock_create_param(void);
TESSOLV_API int precon_augblock_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_augblock_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_augblock_free(precon_t* self);

/* SCHILDERS: a matching picks a square part B1 of B' = [B1 B2], which is factorized exactly. The preconditioner keeps
 * the constraints, and has in place of H the identity on the unknowns of B2 and zero elsewhere. nf is the order of H;
 * 0, the default, leaves it to smat_guess_constraint_size. The set-up fails if there are no constraints, or if they
 * cannot each be matched to an unknown of their own. */
TESSOLV_DATA extern const precon_t schilders_class;
TESSOLV_API precon_t* precon_schilders_create(void);
TESSOLV_API precon_t* precon_schilders_create_param(int nf);
TESSOLV_API int precon_schilders_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_schilders_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_schilders_free(precon_t* self);

TESSOLV_END_C

#endif
