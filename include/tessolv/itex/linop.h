/* A linear operator: the header through which the iterative methods multiply by any kind of matrix. */
#ifndef TESSOLV_ITEX_LINOP_H
#define TESSOLV_ITEX_LINOP_H

#include "tessolv/itex/vec.h"

TESSOLV_BEGIN_C

#define ITEX_LINOP_MAGIC 0x25109500u

typedef struct linop {
  unsigned magic; /* ITEX_LINOP_MAGIC */
  int m, n;       /* rows and columns */
  void* data;     /* the record that embeds this header */
  const char* name;
  /* y = alpha Op x + beta y, and the same with the transpose. Both return y. */
  vec* (*gemv)(double alpha, const void* data, const vec* x, double beta, vec* y);
  vec* (*gemv_trans)(double alpha, const void* data, const vec* x, double beta, vec* y);
} linop;

/* y = Op x, y = y + Op x, and the same with the transpose. For a NULL y, a zero vector of x's kind is made. */
TESSOLV_API vec* linop_vecmul(vec* y, const linop* op, const vec* x);
TESSOLV_API vec* linop_vecmul_trans(vec* y, const linop* op, const vec* x);
TESSOLV_API vec* linop_vecaddmul(vec* y, const linop* op, const vec* x);
TESSOLV_API vec* linop_vecaddmul_trans(vec* y, const linop* op, const vec* x);
/* r = b - Op x for a square operator. */
TESSOLV_API vec* linop_calc_residual(vec* r, const linop* op, const vec* x, const vec* b);

TESSOLV_END_C

#endif
