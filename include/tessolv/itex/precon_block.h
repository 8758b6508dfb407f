/* Preconditioners that cut a real square matrix into a few blocks and sweep over them. Symmetric storage stands for
 * the full matrix. Without sizes the blocks are those of smat_find_blocks. The set-up fails, with an error line, unless
 * the sizes are positive and add up to the order, and every diagonal block has entries. */
#ifndef TESSOLV_ITEX_PRECON_BLOCK_H
#define TESSOLV_ITEX_PRECON_BLOCK_H

#include "tessolv/itex/precon.h"

TESSOLV_BEGIN_C

/* BLOCKLU: a forward substitution, with ILUT(1e-4, 300) of each diagonal block as it stands.
 *
 *   iparam[0]  blocks  3, and at most 4
 *   iparam[1 .. blocks]  their sizes, or all 0 */
TESSOLV_DATA extern const precon_t blocklu_class;
TESSOLV_API precon_t* precon_blocklu_create(void);
TESSOLV_API precon_t* precon_blocklu_create_param(int num_blocks, const int* sizes);
TESSOLV_API int precon_blocklu_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_blocklu(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_blocklu_free(precon_t* self);

enum itex_relaxation { ITEX_RELAX_GS = 0, ITEX_RELAX_JAC = 1, ITEX_RELAX_SGS = 2, ITEX_RELAX_SOR = 3 };
TESSOLV_DATA extern const char* const relax_names[4];

/* BLOCKGS: one step of a block relaxation from x = 0. The set-up prints the norms of the blocks on standard output.
 *
 *   iparam[0]  blocks  3
 *   iparam[1]  method  an itex_relaxation, 0; any other logs an error and leaves x as it is
 *   iparam[2]  kind    the registry index of the class for the diagonal blocks: 10, LU, or 7, ILUT(1e-4, 50); any
 *                      other logs an error and stands for the identity
 *   dparam[0]  omega   of SOR, 1 */
TESSOLV_DATA extern const precon_t block_gs_class;
TESSOLV_API precon_t* precon_block_gs_create(void);
TESSOLV_API precon_t* precon_block_gs_create_param(int num_blocks, const int* sizes, int method, double omega);
TESSOLV_API int precon_block_gs_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_block_gs(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_block_gs_free(precon_t* self);

TESSOLV_END_C

#endif
