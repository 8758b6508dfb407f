/* The layer's sparse matrix, in compressed rows, and its arithmetic. Nothing here conjugates. */
#ifndef TESSOLV_ITEX_SMAT_H
#define TESSOLV_ITEX_SMAT_H

#include "tessolv/itex/linop.h"

TESSOLV_BEGIN_C

/* The values of a `type` argument. */
enum smat_type { SMAT_GENERAL = 0, SMAT_SYMMETRIC = 1, SMAT_COMPLEX_GENERAL = 2, SMAT_COMPLEX_SYMMETRIC = 3 };

typedef struct smat {
  int m, n;                                           /* rows and columns */
  int num_pos_eig, num_neg_eig, num_perturbed_pivots; /* left here by a direct factorization */
  int nnz;
  int sym; /* 1: symmetric, and only the entries with column >= row are stored */
  int is_complex;
  int* ia;   /* m + 1 row starts */
  int* ja;   /* nnz columns, ascending within a row */
  double* a; /* nnz doubles or pairs; NULL in a matrix that is only a structure */
  struct linop linop;
} smat;

/* The entries of a matrix column by column, rows ascending. */
typedef struct smat_col_index {
  const smat* A;  /* borrowed */
  int* col_start; /* the start of each column in the two arrays below, then nnz */
  int* row_ind;
  int* val_pos; /* the entry's position in ja and a */
} smat_col_index;

/* Matrices that own their arrays, with ia all 0; release them with smat_free, which warns about NULL. */
TESSOLV_API smat* smat_new(int m, int n, int type); /* ja and a are NULL */
TESSOLV_API smat* smat_new_cpx(int m, int n, int sym);
TESSOLV_API smat* smat_new_nnz(int m, int n, int nnz, int type);
TESSOLV_API smat* smat_new_nnz_struct(int m, int n, int nnz, int type); /* a is NULL */
TESSOLV_API void smat_free(smat* A);
/* Sets nnz and resizes ja and a; for 0 it warns and keeps them. Returns 1; without memory it logs an error, leaves
 * the matrix as it was and returns 0. */
TESSOLV_API int smat_realloc(smat* A, int nnz);

/* Wrappers over the caller's arrays; release them with free. With base_index 1, ia and ja are shifted in place to
 * count from 0: smat_to_fortran_indexing shifts them back. */
TESSOLV_API smat* smat_new_from(int m, int n, int* ia, int* ja, double* a, int type, int base_index);
TESSOLV_API smat* smat_new_from_cpx(int m, int n, int* ia, int* ja, double* a, int sym, int base_index);
TESSOLV_API void smat_to_fortran_indexing(smat* A);
TESSOLV_API void smat_to_c_indexing(smat* A);

TESSOLV_API smat* smat_copy(const smat* A);
TESSOLV_API smat* smat_copy_structure(const smat* A);
TESSOLV_API smat* smat_complex_to_real(const smat* A); /* the real parts */
TESSOLV_API smat* vec_trans_matrix(const vec* v);      /* diag(v), real symmetric */

/* Each logs what it finds and returns 1 if the matrix passes. An empty row fails; a zero diagonal only warns. */
TESSOLV_API int smat_check_ia(const smat* A);
TESSOLV_API int smat_check_ja(const smat* A);
TESSOLV_API int smat_check_structural_symmetry(const smat* A); /* symmetric storage holds no lower entry */
TESSOLV_API int smat_check_diagonal(const smat* A);
TESSOLV_API int smat_is_consistent(const smat* A); /* all four */

/* The entries in each row of the full matrix, of its upper triangle and of its lower triangle. */
TESSOLV_API perm* smat_get_row_nnzs(const smat* A);
TESSOLV_API perm* smat_get_row_nnzs_U(const smat* A);
TESSOLV_API perm* smat_get_row_nnzs_L(const smat* A);
TESSOLV_API smat_col_index* smat_col_index_new(const smat* A);
TESSOLV_API void smat_col_index_free(smat_col_index* index);

/* y = A x, y = y + A x, y = alpha A x + beta y, and the same with the transpose. x and y are of A's kind and may be
 * one vector; for beta = 0, y is not read. The gemv routines take an smat, and are those of its operator header. */
TESSOLV_API vec* smat_vecmul(vec* y, const smat* A, const vec* x);
TESSOLV_API vec* smat_vecmul_cpx(vec* y, const smat* A, const vec* x);
TESSOLV_API vec* smat_vecmul_trans(vec* y, const smat* A, const vec* x);
TESSOLV_API vec* smat_vecaddmul(vec* y, const smat* A, const vec* x);
TESSOLV_API vec* smat_vecaddmul_trans(vec* y, const smat* A, const vec* x);
TESSOLV_API vec* smat_gemv(double alpha, const void* A, const vec* x, double beta, vec* y);
TESSOLV_API vec* smat_gemv_trans(double alpha, const void* A, const vec* x, double beta, vec* y);
/* The product by an outside sparse BLAS. There is none: every call aborts. */
TESSOLV_API vec* smat_vecmul_external(vec* y, const smat* A, const vec* x);

/* A B, A (B D) and A (B D') of general matrices of one kind. */
TESSOLV_API smat* smat_matmul(const smat* A, const smat* B);
TESSOLV_API smat* smat_matmul3(const smat* A, const smat* B, const smat* D);
TESSOLV_API smat* smat_matmul3_ABCt(const smat* A, const smat* B, const smat* D);
/* The sum of the stored entries of two real matrices; symmetric if both are. */
TESSOLV_API smat* smat_add(const smat* A, const smat* B);
/* The difference of the full matrices; general. */
TESSOLV_API smat* smat_sub(const smat* A, const smat* B);
TESSOLV_API smat* smat_copy_trans(const smat* A);
TESSOLV_API void smat_trans(smat* A);

/* Of the full matrix, which is real except for the Frobenius norm. */
TESSOLV_API double smat_1_norm(const smat* A);
TESSOLV_API double smat_inf_norm(const smat* A);
TESSOLV_API double smat_frobenius_norm(const smat* A);
TESSOLV_API double smat_row_sum_norm(const smat* A); /* the sum of |row sum|; general storage */
TESSOLV_API vec* smat_row_1_norms(const smat* A);    /* general storage */
TESSOLV_API vec* smat_row_inf_norms(const smat* A);
TESSOLV_API vec* smat_col_1_norms(const smat* A);
TESSOLV_API vec* smat_col_inf_norms(const smat* A);

/* The diagonal, with 0 where none is stored. */
TESSOLV_API vec* smat_get_diag(const smat* A);
/* On the stored diagonal of a real matrix. */
TESSOLV_API smat* smat_invert_diag(const smat* A); /* of a matrix that stores its diagonal and nothing else */
TESSOLV_API void smat_scale_diag(smat* A, double alpha);
TESSOLV_API void smat_add_diag(smat* A, double alpha);
TESSOLV_API void smat_add_diag_vec(smat* A, double alpha, const vec* v, int ind); /* alpha v from row ind on */
/* The diagonal of B B', and that of the block of B with rows < k and columns >= k. Real. */
TESSOLV_API vec* smat_matmul_diag_BBt(const smat* B);
TESSOLV_API vec* smat_matmul_diag_BBt_kkt(const smat* B, int k);

/* Every stored a_ij becomes what the comment says. u and v are real. */
TESSOLV_API void smat_scale(smat* A, const vec* u, const vec* v);     /* u_i a_ij v_j */
TESSOLV_API void smat_scale_scalar(smat* A, double alpha);            /* alpha a_ij */
TESSOLV_API void smat_scale_left(smat* A, const vec* u);              /* u_i a_ij, real */
TESSOLV_API void smat_scale_exp(smat* A, const vec* u, const vec* v); /* a_ij exp(u_i + v_j), real */
TESSOLV_API void smat_add_r2(smat* A, const vec* u, const vec* v);    /* a_ij + u_i + v_j, real */

/* Both return 1. An entry that is not stored gives 0 in re and im, and DBL_MIN from the second. */
TESSOLV_API int smat_get_ij_elem(const smat* A, int i, int j, double* re, double* im);
TESSOLV_API int smat_get_ij_elem_ex(const smat* A, int i, int j, double* re, double* im);
/* 1 if the full matrices agree in their real values to 1e-32, or in their stored positions. */
TESSOLV_API int smat_equal(const smat* A, const smat* B);
TESSOLV_API int smat_equal_structure(const smat* A, const smat* B);

/* One sweep x = x + omega D^-1 (b - A x). Real; the diagonal D must have no zero. */
TESSOLV_API void smat_damped_jacobi(const smat* A, double omega, vec* x, const vec* b);

/* On standard output. smat_print skips a matrix of over 40 columns, smat_print_structure one of over 90 rows. */
TESSOLV_API void smat_print(const smat* A);
TESSOLV_API void smat_print_named(const smat* A, const char* name);
TESSOLV_API void smat_print_raw(const smat* A);
TESSOLV_API void smat_print_structure(const smat* A);
/* Logs three measures of the residual and returns |b - A x| / |b|. */
TESSOLV_API double print_residual(const smat* A, const vec* x, const vec* b);

/* A = R + i I as the general real matrix [R -I; I R] (formulation 1) or [R I; I -R] (2). Any other formulation ends
 * the process with status 1. */
TESSOLV_API smat* smat_cpx_to_2x2(const smat* A, int formulation);
/* The inverse of formulation 1, read from the top block row. */
TESSOLV_API smat* smat_2x2_to_cpx(const smat* T);
/* Stores a zero on the diagonal of every row of a complex matrix that has no entry there. */
TESSOLV_API void smat_insert_zero_diags_cpx(smat* A);

TESSOLV_END_C

#endif
