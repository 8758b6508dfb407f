/* Small services for Fortran callers: messages, the clock, and the entries of options that this library lacks. */
#ifndef TESSOLV_KERNELS_SERVICES_H
#define TESSOLV_KERNELS_SERVICES_H

#include <sys/times.h>

#include "tessolv/export.h"

TESSOLV_BEGIN_C

/* out := v(position). */
TESSOLV_API void get_comi_(const int* position, const int* v, int* out);

/* Copies of one double, and of one 8-byte integer held as two words. The latter return its low word. */
TESSOLV_API void realtessolv_(const double* from, double* to);
TESSOLV_API int getj8_comi_(int* to, const int* from);
TESSOLV_API int setj8_comi_(const int* from, int* to);

/* Packs two lists of m integers that start at source(1) and source(nsub + 2) into target(1) and target(m + 2).
 * `kind`, at least 1, divides the offsets nsub + 1 and m + 1 of the second list. */
TESSOLV_API void vmovup_fc_(const int* kind, const int* nsub, const int* m, const int* source, int* target);

/* Prints, stores and returns the value of OMP_NUM_THREADS. Ends the process with status 9 if it is not set. */
TESSOLV_API int get_proc_tessolv_(int* threads);

/* Prints that argument `number` of `routine` is illegal, and returns 0. */
TESSOLV_API int xerbla(const char* routine, const int* number);

/* Copies `length` characters of `text`, less the trailing blanks and control characters, into `buffer` and terminates
 * them. `copied` counts the terminator too. */
TESSOLV_API void conv_atoi_(const int* length, const char* text, int* copied, char* buffer);

/* One flushed line from a printf format and `count` values, 0 to 4; any other count gives an empty line.
 * The prints_ routines write to stdout and print_ci_ to stderr. `length` is not read. */
TESSOLV_API void prints_ci_(const int* length, const char* format, const int* count, const int* values);
TESSOLV_API void prints_cj_(const int* length, const char* format, const int* count, const int* values);
TESSOLV_API void prints_cr_(const int* length, const char* format, const int* count, const double* values);
TESSOLV_API void prints_cri_(const int* length, const char* format, const double* real, const int* integer);
TESSOLV_API void print_ci_(const int* length, const char* format, const int* count, const int* values);
TESSOLV_API void newline_(void);

/* Reads the process's times into `buffer` and the elapsed clock ticks into `ticks`. A `rate` of 0 is replaced by the
 * ticks per second. */
TESSOLV_API void my_ftime_tessolv_(struct tms* buffer, long* rate, long* ticks);

/* There is no statistics file: status := 0, and nothing else is touched. */
TESSOLV_API void open_stat_(const void* basic, const void* unused1, const void* unused2, const void* unused3,
                            int* status, const void* unused4);

/* Debugging dumps of an integer, long integer, real or complex vector. They print nothing. */
TESSOLV_API void prtivs_tessolv_(const char* title, const int* length, const int* v, const int* unit, int title_length);
TESSOLV_API void prtivl_tessolv_(const char* title, const int* length, const long* v, const int* unit,
                                 int title_length);
TESSOLV_API void prtrvs_tessolv_(const char* title, const int* length, const double* v, const int* unit,
                                 int title_length);
TESSOLV_API void prtcvs_tessolv_(const char* title, const int* length, const double* v, const int* unit,
                                 int title_length);

/* Factors are never kept out of core. These do nothing, but for r8write_, which says so on stderr. */
TESSOLV_API void br8read_(void);
TESSOLV_API void r8read_(void);
TESSOLV_API void br8write_(void);
TESSOLV_API void r8write_(void);
TESSOLV_API void bi4read_(void);
TESSOLV_API void i4read_(void);
TESSOLV_API void bi4write_(void);
TESSOLV_API void i4write_(void);
TESSOLV_API void r84rewind_(void);

TESSOLV_END_C

#endif
