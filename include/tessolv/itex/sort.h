/* Sorting, in place: rows by column, integers, and the entries of a factor's row by magnitude. */
#ifndef TESSOLV_ITEX_SORT_H
#define TESSOLV_ITEX_SORT_H

#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

struct AUXLTSLV_smat;

/* Two names for one sort of a row by column. Without move_values only ja is reordered. */
TESSOLV_API void sort_row_qs(smat* A, int row, int move_values);
TESSOLV_API void sort_row_insert(smat* A, int row, int move_values);
/* The same for the solver's own matrix record, and for the arrays of one of its rows. */
TESSOLV_API void ITEXTSLV_sort_row_qs(struct AUXLTSLV_smat* A, int row, int move_values);
TESSOLV_API void ITEXTSLV_sort_row_insert(struct AUXLTSLV_smat* A, int row, int move_values);
TESSOLV_API void ITEXTSLV_qsrec_row(int* ja, double* a, int length, int move_values);

/* Two names for one ascending sort. */
TESSOLV_API void sort_int_array(int* x, int n);
TESSOLV_API void qsort_int(int* x, int n);

/* Orders n entries by falling magnitude, NaN first, ties as they came. The first routine only brings the k largest to
 * the front, unless n <= 15; the second does not read k. */
TESSOLV_API void split_factor_row_by_abs_value(int* ind, double* val, int n, int k, int is_complex);
TESSOLV_API void sort_factor_row_by_abs_value(int* ind, double* val, int n, int k, int is_complex);

/* Not implemented: a call aborts. */
TESSOLV_API void qsort_real(void);
TESSOLV_API void sort_row_bubble(void);

TESSOLV_END_C

#endif
