/* Patterns of triangular factors and of their inverses. Each routine returns a new matrix without values, or NULL
 * without memory. */
#ifndef TESSOLV_ITEX_SMAT_SYMBOLIC_H
#define TESSOLV_ITEX_SMAT_SYMBOLIC_H

#include "tessolv/itex/perm.h"
#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

/* The upper triangular factor of P·A·Pᵀ, with p[old] = new: sorted rows that begin with the diagonal. */
TESSOLV_API smat* smat_symbolic_fact(const smat* A, const perm* p);
/* The same with the dense start of each row compressed: a first word e stands for columns i .. e, and the columns
 * beyond e follow in no particular order. */
TESSOLV_API smat* smat_symbolic_fact_dbc(const smat* A, const perm* p);
/* The same as the first, always marked symmetric, but a diagonal that is neither stored nor filled is left out. */
TESSOLV_API smat* smat_symbolic_fact_rc(const smat* A, const perm* p);

/* The upper triangular factor of an A whose rows begin at their diagonal. */
TESSOLV_API smat* gen_symbolic_fact(const smat* A);
/* The pattern of L⁻¹ for a lower triangular L, and its first approximation L + L·L. */
TESSOLV_API smat* gen_symbolic_inv(const smat* L);
TESSOLV_API smat* gen_symbolic_inv_approx(const smat* L);

TESSOLV_END_C

#endif
