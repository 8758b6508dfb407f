/* The record in which the incomplete LU classes and ILDLT keep their real factors. */
#ifndef TESSOLV_ITEX_LDU_H
#define TESSOLV_ITEX_LDU_H

#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

/* It owns its parts, and each may be NULL. */
typedef struct ldu {
  smat* L; /* row k holds column k of the unit lower factor below the diagonal, rows ascending */
  smat* U; /* row k holds row k of the upper factor right of the diagonal, columns ascending */
  vec* D;
} ldu;

enum ldu_part { LDU_L = 1, LDU_D = 2, LDU_U = 4 };

TESSOLV_API ldu* ldu_new(void);
TESSOLV_API ldu* ldu_new_dim(int m, int n, int nnz); /* L is n x m and U is m x n, each with room for nnz entries */
TESSOLV_API void ldu_free(ldu* factors);             /* ignores NULL */

/* The triangles and the diagonal of A, or L alone. Symmetric storage stands for the full matrix. */
TESSOLV_API ldu* smat_to_ldu(const smat* A, int lower_only);
/* The sum of the parts selected by the bits of `parts`. */
TESSOLV_API smat* ldu_to_smat(const ldu* factors, int parts);

/* x must exist, and may be b. */
TESSOLV_API void ldu_fw_bw_solve_ldlt(const ldu* factors, vec* x, const vec* b);    /* L * D * L' * x = b */
TESSOLV_API void ldu_fw_bw_solve_ldlt_V1(const ldu* factors, vec* x, const vec* b); /* the same */
TESSOLV_API void ldu_fw_bw_solve_ldu(const ldu* factors, vec* x, const vec* b);     /* L * (D + U) * x = b */
/* (D + U') * inv(D) * (D + U) * x = b, where the rows of U are in the field L. */
TESSOLV_API void ldu_fw_bw_solve_udut(const ldu* factors, vec* x, const vec* b);

/* As one dense matrix on standard output; nothing for more than 40 rows. */
TESSOLV_API void ldu_print(const ldu* factors);

TESSOLV_END_C

#endif
