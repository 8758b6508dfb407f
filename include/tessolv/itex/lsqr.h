/* LSQR (Paige and Saunders): min |A x - b|^2 + damp^2 |x|^2 for a real matrix, or for some of its rows and columns. */
#ifndef TESSOLV_ITEX_LSQR_H
#define TESSOLV_ITEX_LSQR_H

#include "tessolv/itex/smat.h"
#include "tessolv/records.h"

TESSOLV_BEGIN_C

typedef struct lsqr_param {
  double damp;
  double atol, btol; /* the relative accuracy of A and of b */
  double conlim;     /* the limit of the condition estimate; 0 for none */
  int itnlim;
  int show; /* not 0: print the iteration on standard output */
} lsqr_param;

typedef struct lsqr_output {
  /* 0: x = 0 is the solution. 1: the residual is small, 2: so is the least-squares error, 3: conlim is reached.
   * 4 to 6: the same three at machine precision. 7: itnlim is reached. 8: the next x would not be finite; x and the
   * estimates are those of the last that is. */
  int istop;
  int itn;
  /* Estimates, with Abar = [A; damp I] and its residual rbar. */
  double r1norm; /* |b - A x|; negative if its square came out negative */
  double r2norm; /* |rbar| */
  double anorm;  /* the Frobenius norm of Abar */
  double acond;
  double arnorm; /* |Abar' rbar| */
  double xnorm;
  /* If not NULL on entry, replaced by a new vector that estimates the diagonal of inv(Abar' Abar). The vector that was
   * here remains the caller's. */
  vec* var;
} lsqr_output;

/* The submatrix A(R, J) of a general matrix with ascending rows. R is a list of rows, and J an ascending set of
 * columns. The products read col_mask, col_map, first_col, col_cnt and row_lst. */
typedef struct rs_info {
  struct bitvec* col_mask; /* J */
  struct perm* col_map;    /* the position in J of each of its members */
  int first_col, last_col; /* the least and the greatest member */
  int col_cnt;
  struct bitvec* row_mask; /* R as a set */
  struct perm* row_lst;    /* R; its n is the length of the list */
  struct perm* row_map;    /* the position in R of each of its members */
  int row_lo;              /* the least row that R may have */
  int row;                 /* the row of the preconditioner that R and J belong to */
} rs_info;

/* Makes both records and returns the first, with atol = btol = 1e-8, itnlim 50 and show 1. */
TESSOLV_API lsqr_param* lsqr_init(lsqr_param** param, lsqr_output** output);
TESSOLV_API void lsqr_free(lsqr_param* param, lsqr_output* output); /* with output->var */

/* Starts from x = 0. If trans is not 0, the transpose takes the place of A. It iterates on b divided by the power of
 * two that brings its largest entry into [1, 2): b times 2^k gives x and the estimates of b's units times 2^k, to the
 * bit. */
TESSOLV_API void lsqr(const smat* A, int trans, vec* x, const vec* b, const lsqr_param* param, lsqr_output* output);
/* The same for A(R, J), whose transpose is allowed only if it is square. */
TESSOLV_API void lsqr_rs(const smat* A, int trans, vec* x, const vec* b, const lsqr_param* param, lsqr_output* output,
                         const rs_info* rs);

/* y = alpha A(R, J) x + beta y, and the same with the transpose. A NULL y stands for a new zero vector. */
TESSOLV_API vec* smat_gemv_rs(double alpha, const smat* A, const vec* x, double beta, vec* y, const rs_info* rs);
TESSOLV_API vec* smat_gemv_trans_rs(double alpha, const smat* A, const vec* x, double beta, vec* y, const rs_info* rs);

/* With room for a matrix of order n. rs_info_setup has nothing to do, and returns 1. */
TESSOLV_API rs_info* rs_info_new(int n);
TESSOLV_API int rs_info_setup(rs_info* rs);
TESSOLV_API void rs_info_free(rs_info* rs); /* ignores NULL */

TESSOLV_END_C

#endif
