/* Two block views of a real sparse matrix: sbmat, a few large sparse blocks, and bmat, many small dense ones.
 * Constructors and conversions return NULL without memory. */
#ifndef TESSOLV_ITEX_BMAT_H
#define TESSOLV_ITEX_BMAT_H

#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

typedef struct sbmat {
  int nb;           /* block rows, and block columns */
  int n, nnz;       /* of the matrix that was cut */
  int* block_sizes; /* nb */
  smat** blocks;    /* block (I, J) at I·nb + J; NULL when it has no entries */
} sbmat;

/* Cuts the square A along the given sizes, or along those of smat_find_blocks. */
TESSOLV_API sbmat* sbmat_new(const smat* A, int nb, const int* sizes);
TESSOLV_API sbmat* sbmat_new_blockdim(const smat* A, int nb);
/* Equal sizes, with the remainder in the last block. Allocates *sizes when it is NULL. */
TESSOLV_API void smat_find_blocks(const smat* A, int nb, int** sizes);
/* The blocks put together again, in general storage. */
TESSOLV_API smat* sbmat_to_smat(const sbmat* S);
TESSOLV_API void sbmat_free(sbmat* S);
/* Tables of smat_1_norm and of smat_row_sum_norm, on standard output. */
TESSOLV_API void sbmat_print_block_norms(const sbmat* S);
TESSOLV_API void sbmat_print_block_row_sums(const sbmat* S);

typedef struct bmat {
  int m, n;       /* block rows and block columns */
  int nzb;        /* stored blocks */
  int bn, bn2;    /* the order of a block, and its square */
  int *ia, *ja;   /* compressed block rows, counted from 0 */
  double* a;      /* the blocks one after another, each row by row */
  int sym;        /* 1: only blocks with J >= I are stored; diagonal blocks hold both triangles */
  int is_complex; /* always 0 */
  struct linop linop;
} bmat;

/* No blocks; nzb unset blocks; a wrapper over a caller's arrays, to be released with free. */
TESSOLV_API bmat* bmat_new(int m, int n, int bn, int sym);
TESSOLV_API bmat* bmat_new_nzb(int m, int n, int bn, int nzb, int sym);
TESSOLV_API bmat* bmat_new_from(int m, int n, int bn, int* ia, int* ja, double* a, int sym);
/* Sets nzb and resizes ja and a, with the rules and the result of smat_realloc. */
TESSOLV_API int bmat_realloc(bmat* B, int nzb);
TESSOLV_API void bmat_free(bmat* B);

/* block_size divides both dimensions of A. */
TESSOLV_API bmat* bmat_new_from_smat(const smat* A, int block_size);
/* Every value of every block when drop is 0, else those of magnitude above drop. */
TESSOLV_API smat* bmat_to_smat(const bmat* B, double drop);
/* A general B itself; for a symmetric one a new record with the full block pattern and no values. map, unless NULL,
 * receives the block of B behind each block of the result: 2 nzb - d of them, d being the diagonal blocks stored.
 * with_values has no effect. */
TESSOLV_API bmat* bmat_copy_full_structure(bmat* B, int with_values, int* map);
/* The block pattern as an smat over the arrays of B, to be released with free. */
TESSOLV_API smat* bmat_fake_smat(const bmat* B);

/* A scalar, 0 when it is not stored; a block, NULL when it is not stored. A symmetric B is read at (min, max). */
TESSOLV_API void bmat_get_ij_elem(const bmat* B, int i, int j, double* re, double* im);
TESSOLV_API double* bmat_get_ij_block(const bmat* B, int block_row, int block_column);
/* Whether shape, symmetry and every scalar agree exactly. */
TESSOLV_API int bmat_equal(const bmat* A, const bmat* B);
TESSOLV_API int bmat_equal_smat(const bmat* B, const smat* A);

/* Each returns 1, or 0 after error lines. */
TESSOLV_API int bmat_check_ia(const bmat* B);
TESSOLV_API int bmat_check_ja(const bmat* B);
TESSOLV_API int bmat_check_structural_symmetry(const bmat* B);

/* B := diag(rs)·B·diag(cs) */
TESSOLV_API void bmat_scale(bmat* B, const vec* rs, const vec* cs);
/* 1/sqrt of the diagonal. A missing diagonal block ends the process. */
TESSOLV_API vec* bmat_get_diag_scaling(const bmat* B);

/* y := alpha·B·x + beta·y, and the same with Bᵀ; both return y. B is a bmat: these are the routines of its header. */
TESSOLV_API vec* bmat_gemv(double alpha, const void* B, const vec* x, double beta, vec* y);
TESSOLV_API vec* bmat_gemv_trans(double alpha, const void* B, const vec* x, double beta, vec* y);

/* On standard output. The last two print nothing for more than 20 block columns. */
TESSOLV_API void bmat_print_raw(const bmat* B);
TESSOLV_API void bmat_print(const bmat* B);
TESSOLV_API void bmat_print_ij(const bmat* B);

TESSOLV_END_C

#endif
