/* The compressed-row matrix of the solver's support routines. */
#ifndef TESSOLV_KERNELS_SPARSE_MATRIX_H
#define TESSOLV_KERNELS_SPARSE_MATRIX_H

#include "tessolv/export.h"
#include "tessolv/records.h"

typedef struct AUXLTSLV_smat {
  unsigned m, n; /* rows, columns */
  unsigned nnz;
  int sym;          /* non-zero: only the upper triangle of a symmetric matrix is stored */
  int* ia;          /* m + 1 row starts */
  int* ja;          /* nnz columns */
  double* a;        /* nnz values, or null for a pattern */
  struct perm* map; /* the caller's to attach and to free */
} AUXLTSLV_smat;

#endif
