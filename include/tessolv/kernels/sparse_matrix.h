/* The compressed-row matrix of the solver's support routines. Indices count from 0.
 * A routine that makes a record returns NULL if memory runs out. */
#ifndef TESSOLV_KERNELS_SPARSE_MATRIX_H
#define TESSOLV_KERNELS_SPARSE_MATRIX_H

#include "tessolv/export.h"
#include "tessolv/kernels/containers.h"

TESSOLV_BEGIN_C

typedef struct AUXLTSLV_smat {
  unsigned m, n; /* rows, columns */
  unsigned nnz;
  int sym;            /* non-zero: only the upper triangle of a symmetric matrix is stored */
  int* ia;            /* m + 1 row starts */
  int* ja;            /* nnz columns */
  double* a;          /* nnz values, or NULL for a pattern */
  AUXLTSLV_perm* map; /* the caller's to attach and to free */
} AUXLTSLV_smat;

/* The entries of a square matrix column by column, rows ascending. */
typedef struct AUXLTSLV_smat_col_index {
  const AUXLTSLV_smat* A; /* not owned */
  int* col_start;         /* m + 1 */
  int* row;               /* nnz */
  int* pos;               /* nnz: the position in A */
} AUXLTSLV_smat_col_index;

/* New matrices with ia zeroed: without entries, with room for the columns, with room for the values too. */
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_new(unsigned m, unsigned n, int sym);
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_new_nnz_struct(unsigned m, unsigned n, unsigned nnz, int sym);
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_new_nnz(unsigned m, unsigned n, unsigned nnz, int sym);
/* Over the caller's arrays: release it with free. If base_index is 1, ia and ja are changed to count from 0. */
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_new_from(unsigned m, unsigned n, int* ia, int* ja, double* a, int sym,
                                                  int base_index);
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_copy_structure(const AUXLTSLV_smat* A);
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_copy(const AUXLTSLV_smat* A);
/* Sets nnz and resizes ja and a; a pattern gains values. */
TESSOLV_API void AUXLTSLV_smat_realloc(AUXLTSLV_smat* A, unsigned nnz);
TESSOLV_API void AUXLTSLV_smat_free(AUXLTSLV_smat* A);

/* Shift ia and ja in place, to count from 1 and from 0. */
TESSOLV_API void AUXLTSLV_smat_to_fortran_indexing(AUXLTSLV_smat* mat);
TESSOLV_API void AUXLTSLV_smat_to_c_indexing(AUXLTSLV_smat* mat);

/* Silent checks that return 1 or 0. */
TESSOLV_API int AUXLTSLV_smat_check_ia(const AUXLTSLV_smat* A);       /* from 0 to nnz, no row empty */
TESSOLV_API int AUXLTSLV_smat_check_ja(const AUXLTSLV_smat* A);       /* strictly ascending and in range */
TESSOLV_API int AUXLTSLV_smat_check_diagonal(const AUXLTSLV_smat* A); /* stored in every row */
TESSOLV_API int AUXLTSLV_smat_check_symmetry(const AUXLTSLV_smat* A); /* if sym, nothing left of the diagonal */
TESSOLV_API int AUXLTSLV_smat_is_consistent(const AUXLTSLV_smat* A);  /* all four */

/* Sorts row i by column; equal columns keep their order. */
TESSOLV_API void AUXLTSLV_sort_row(AUXLTSLV_smat* A, int i, int with_values);
/* Leaves d[i] as it is where the diagonal is not stored. */
TESSOLV_API void AUXLTSLV_smat_get_diag(const AUXLTSLV_smat* A, double* d);
/* Multiply entry (i, j) by r[i] * c[j], or by exp(r[i] + c[j]). */
TESSOLV_API void AUXLTSLV_smat_scale(AUXLTSLV_smat* A, const double* r, const double* c);
TESSOLV_API void AUXLTSLV_smat_scale_exp(AUXLTSLV_smat* A, const double* r, const double* c);
TESSOLV_API double AUXLTSLV_vec_inf_norm(const double* v, int len);

/* The transpose, with ascending rows. A symmetric matrix is its own. */
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_copy_trans(const AUXLTSLV_smat* A);
TESSOLV_API void AUXLTSLV_smat_trans(AUXLTSLV_smat* A);
/* Both triangles of a symmetric matrix; in place it must store its whole diagonal. Unless src_pos is NULL, it receives
 * for each entry of the result its position in A. */
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_copy_full_structure(const AUXLTSLV_smat* A, int with_values, int* src_pos);
TESSOLV_API void AUXLTSLV_smat_to_full_structure(AUXLTSLV_smat* A, int with_values, int* src_pos);
/* The pattern of the transposed strict upper triangle of a symmetric matrix that stores its whole diagonal. */
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_sym_trans_pta(const AUXLTSLV_smat* A, int* src_pos);
/* Makes the pattern that of A plus its transpose. Values, if any, keep their room but not their meaning. */
TESSOLV_API void AUXLTSLV_smat_symmetrize_structure(AUXLTSLV_smat* A);
/* Stores a zero for each missing diagonal entry, sorts the rows, and sums repeated entries. */
TESSOLV_API void AUXLTSLV_smat_insert_zero_diags(AUXLTSLV_smat* A);
/* Row and column i become p[i]. */
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_copy_permute(const AUXLTSLV_smat* src, const AUXLTSLV_perm* p,
                                                      int with_values);
/* The blocks of a square matrix cut at k, none marked symmetric; the lower two only if neither A21 nor A22 is NULL.
 * If memory runs out, all that were asked for are NULL. */
TESSOLV_API void AUXLTSLV_smat_fc_split(const AUXLTSLV_smat* A, int k, AUXLTSLV_smat** A11, AUXLTSLV_smat** A12,
                                        AUXLTSLV_smat** A21, AUXLTSLV_smat** A22);

TESSOLV_API AUXLTSLV_smat_col_index* AUXLTSLV_smat_col_index_new(const AUXLTSLV_smat* A);
TESSOLV_API void AUXLTSLV_smat_col_index_free(AUXLTSLV_smat_col_index* ci);

/* Writes n, the number of entries, ia, ja and a (ones, if it is NULL), an item a line. The arrays count from 1.
 * Returns 0, or EOF if the file could not be written. */
TESSOLV_API int AUXLTSLV_smat_save_iajaa(const char* path, int n, const int* ia, const int* ja, const double* a);

TESSOLV_END_C

#endif
