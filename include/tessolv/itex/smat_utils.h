/* Cutting, joining, permuting and converting sparse matrices. Unless marked real, a routine serves both kinds.
 * One that changes the size of a matrix in place gives it new arrays, so the matrix must own its own. */
#ifndef TESSOLV_ITEX_SMAT_UTILS_H
#define TESSOLV_ITEX_SMAT_UTILS_H

#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

/* The four blocks of a square A, cut at index nf; the lower two only if both A21 and A22 are given. A symmetric A
 * gives symmetric A11 and A22, and an empty A21. Without memory the results of these three routines are all NULL. */
TESSOLV_API void smat_fc_split(const smat* A, int nf, smat** A11, smat** A12, smat** A21, smat** A22);
/* A general matrix cut before column k, or before row k. */
TESSOLV_API void smat_horiz_split(const smat* mat, int k, smat** left, smat** right);
TESSOLV_API void smat_vert_split(const smat* mat, int k, smat** top, smat** bottom);
/* The stored entries in nb x nb general blocks of the given sizes; block (I, J) is blocks[I * nb + J], NULL if empty.
 */
TESSOLV_API void smat_split(const smat* A, int nb, const int* sizes, smat** blocks);

/* Append the second matrix below, or to the right of, A11. */
TESSOLV_API void smat_append_row(smat* A11, const smat* A21);
TESSOLV_API void smat_append_col(smat* A11, const smat* A12);
/* A general copy of A in which B replaces the block whose top left corner is (r, c). What sticks out is dropped. */
TESSOLV_API smat* smat_insert_at(const smat* A, const smat* B, int r, int c);

/* P A P', where index i becomes perm->p[i]; or the rows alone, or the columns alone. */
TESSOLV_API smat* smat_copy_permute(const smat* src, const struct perm* perm);
TESSOLV_API void smat_permute(smat* A, const struct perm* perm);
TESSOLV_API smat* smat_copy_permute_rows(const smat* src, const struct perm* row_perm);
TESSOLV_API void smat_permute_columns(smat* A, const struct perm* col_perm);
/* Sorts every row by column. */
TESSOLV_API void smat_column_sort(smat* A);

/* Symmetric storage to general. Without with_values the copy has no values, and those left in place mean nothing.
 * map, unless NULL, receives the old position of every entry of the result. Only the entries off the diagonal are
 * mirrored, so a symmetric A with d stored diagonal entries gives 2 nnz - d of them (2 nnz - m only if every diagonal
 * entry is stored), and a general A its nnz. */
TESSOLV_API void smat_to_full_structure(smat* A, int with_values, int* map);
TESSOLV_API smat* smat_copy_full_structure(const smat* A, int with_values, int* map);
/* Drops the entries below the diagonal and marks the matrix symmetric. */
TESSOLV_API void smat_to_symmetric_structure(smat* A);
/* The pattern of A + A' in general storage; the values mean nothing afterwards. */
TESSOLV_API void smat_symmetrize_structure(smat* A);
/* The structure of the transposed strict upper triangle of a symmetric A with a complete diagonal. pos, unless NULL,
 * receives the position in A of each of its nnz - m entries. */
TESSOLV_API smat* smat_sym_trans_pta(const smat* A, int* pos);

/* Adds up the entries that a sorted row repeats, with a warning. Real. */
TESSOLV_API void smat_eliminate_double_entries(smat* A);
/* Sorts the rows, and stores a zero on the diagonal of each that has no entry there. */
TESSOLV_API void smat_insert_zero_diags(smat* A);

/* An n x n matrix from `count` coordinates that start at `base`; complex unless im is NULL. Entries on one side of the
 * diagonal only make a symmetric matrix. Repeated coordinates stay separate entries. */
TESSOLV_API smat* smat_new_from_coord(int n, int count, const int* rows, const int* cols, const double* re,
                                      const double* im, int base);
TESSOLV_API smat* smat_ident(int n);
/* Sets the stored diagonal to 100 and all other entries to -1, and returns m. Real. */
TESSOLV_API int smat_simplify(smat* A);

/* The order of the trailing zero block of a saddle-point matrix, which must store its diagonal. Real. A diagonal entry
 * counts as zero when it is at most 1e-8 times the largest magnitude off the diagonal in its row of the whole matrix
 * (for a symmetric A, its column above the diagonal too), so the guess is the same in any units. */
TESSOLV_API int smat_guess_constraint_size(const smat* A);
/* Logs the range of the magnitudes, and a hint for a dropping threshold. Real. */
TESSOLV_API void smat_profile_matrix(const smat* A);

TESSOLV_END_C

#endif
