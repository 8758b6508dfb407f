/* Dense real and complex vectors. Routines marked "real" work on the first n doubles, whatever the kind. */
#ifndef TESSOLV_ITEX_VEC_H
#define TESSOLV_ITEX_VEC_H

#include "tessolv/itex/perm.h"

TESSOLV_BEGIN_C

typedef struct vec {
  int n;
  double* v;      /* n doubles, or n pairs */
  int capacity;   /* the entries that v has room for */
  int is_complex; /* 0 or 1 */
} vec;

/* Vectors that own their values; release them with vec_release, which ignores NULL. */
TESSOLV_API vec* vec_new(int n);
TESSOLV_API vec* vec_new_cpx(int n);
TESSOLV_API vec* vec_new_zero(int n, int is_complex);
TESSOLV_API vec* vec_new_zero_cpx(int n);
TESSOLV_API void vec_release(vec* v);
/* Wrappers over the caller's array; release them with free. */
TESSOLV_API vec* vec_new_from(int n, double* array);
TESSOLV_API vec* vec_new_from_cpx(int n, double* array);
/* Makes the caller's record a real view of n entries; the caller then points v->v at them. */
TESSOLV_API void vec_init(vec* v, int n);
/* Keeps the values, and never shrinks the array. Returns 1; without memory logs an error, leaves v and returns 0. */
TESSOLV_API int vec_resize(vec* v, int n);
TESSOLV_API void vec_copy_from(vec* dst, const double* array);

/* Results in dst, which may be NULL or one of the operands. */
TESSOLV_API vec* vec_copy(vec* dst, const vec* src);               /* also a real src into a complex dst */
TESSOLV_API vec* vec_concat(vec* dst, const vec* u, const vec* w); /* [u; w], real */
TESSOLV_API vec* vec_copy_scaled(vec* dst, double alpha, const vec* src);
TESSOLV_API vec* vec_copy_scaled_cpx(vec* dst, double alpha_re, double alpha_im, const vec* src);
TESSOLV_API vec* vec_add(vec* dst, const vec* u, const vec* w);
TESSOLV_API vec* vec_sub(vec* dst, const vec* u, const vec* w);
TESSOLV_API vec* vec_mul(vec* dst, const vec* u, const vec* w);                /* entry by entry, real */
TESSOLV_API vec* vec_axpy(vec* dst, double alpha, const vec* x, const vec* y); /* alpha x + y */
TESSOLV_API vec* vec_axpy_cpx(vec* dst, double alpha, const vec* x, const vec* y);
TESSOLV_API vec* vec_axpby(vec* dst, double alpha, const vec* x, double beta, const vec* y); /* alpha x + beta y */
TESSOLV_API vec* vec_axpby_cpx(vec* dst, double alpha_re, double alpha_im, const vec* x, double beta, const vec* y);
/* v[i] s[i] and v[i] s[i]^2. A complex s needs a complex v. */
TESSOLV_API vec* vec_copy_scale_vec(vec* dst, const vec* v, const vec* s);
TESSOLV_API vec* vec_copy_scale_vec_squared(vec* dst, const vec* v, const vec* s);

/* dst[p[i]] = src[i]; the inverse is dst[i] = src[p[i]]. The block forms move bs real entries at a time. */
TESSOLV_API vec* vec_copy_permute(vec* dst, const vec* src, const perm* p);
TESSOLV_API vec* vec_copy_permute_inverse(vec* dst, const vec* src, const perm* p);
TESSOLV_API vec* vec_copy_block_permute(vec* dst, const vec* src, const perm* p, int bs);
TESSOLV_API vec* vec_copy_block_permute_inverse(vec* dst, const vec* src, const perm* p, int bs);
TESSOLV_API void vec_permute(vec* v, const perm* p);
TESSOLV_API void vec_permute_inverse(vec* v, const perm* p);

/* In place, entry by entry. */
TESSOLV_API void vec_scale(vec* v, double alpha);
TESSOLV_API void vec_set(vec* v, double value);
TESSOLV_API void vec_set_cpx(vec* v, double re, double im);
TESSOLV_API void vec_clear(vec* v);
TESSOLV_API void vec_recip(vec* v);                           /* real */
TESSOLV_API void vec_sqrt(vec* v);                            /* real */
TESSOLV_API void vec_apply_func(vec* v, double (*f)(double)); /* real */
TESSOLV_API void vec_scale_vec(vec* v, const vec* s);         /* v[i] s[i] */
TESSOLV_API void vec_scale_vec_recip(vec* v, const vec* s);   /* v[i] / s[i] for a real s; nothing for NULL */
TESSOLV_API void vec_scale_vec_squared(vec* v, const vec* s); /* v[i] s[i]^2, real */

TESSOLV_API double vec_dot(const vec* u, const vec* w);                           /* real */
TESSOLV_API void vec_dot_cpx(const vec* u, const vec* w, double* re, double* im); /* without conjugation */
TESSOLV_API double vec_1_norm(const vec* v);                                      /* real */
TESSOLV_API double vec_euclid_norm(const vec* v);
TESSOLV_API double vec_euclid_norm_cpx(const vec* v); /* |sum of v[i]^2|, which is no norm */
TESSOLV_API double vec_inf_norm(const vec* v);
TESSOLV_API double vec_min_norm(const vec* v); /* the smallest magnitude; DBL_MAX for an empty vector */

/* 1 or 0; all real. */
TESSOLV_API int vec_equal_up_to(const vec* u, const vec* w, double tolerance);
TESSOLV_API int vec_equal(const vec* u, const vec* w); /* up to 1e-16 */
TESSOLV_API int vec_check_positive(const vec* v);      /* no entry is below 0 */
TESSOLV_API int vec_check_bound(const vec* v, double bound);

/* On standard output; of a long vector only both ends. Real. */
TESSOLV_API void vec_print(const vec* v);
TESSOLV_API void vec_print_named(const vec* v, const char* name);

/* The principal square root of the pair z. */
TESSOLV_API void itex_cpx_sqrt(double* result, const double* z);

TESSOLV_END_C

#endif
