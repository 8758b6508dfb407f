/* The iterative layer's log, allocation, timer and stops. */
#ifndef TESSOLV_ITEX_RUNTIME_H
#define TESSOLV_ITEX_RUNTIME_H

#include "tessolv/export.h"

TESSOLV_BEGIN_C

/* 0: silent, errors included. 1 (the default): status, warning and error lines. 2: iteration and debug lines too. */
extern TESSOLV_DATA int _itex_debug_level;
TESSOLV_API int itex_debug_set_level(int level);
TESSOLV_API int itex_debug_get_level(void);

/* One line on standard error, formatted as by printf, behind the prefix "[TESSOLV/ML]>> ". */
TESSOLV_API void _itex_print_stat_msg(const char* format, ...);
TESSOLV_API void _itex_print_warn_msg(const char* format, ...);
TESSOLV_API void _itex_print_error_msg(const char* format, ...);
TESSOLV_API void _itex_print_iter_msg(const char* format, ...);
/* Adds neither prefix nor newline. */
TESSOLV_API void _itex_print_debug_msg(const char* format, ...);

/* Blocks of count * size bytes, to be released with free. NULL on failure or overflow; the old block then stays. */
TESSOLV_API void* _itex_malloc(unsigned count, unsigned size);
TESSOLV_API void* _itex_calloc(unsigned count, unsigned size);
TESSOLV_API void* _itex_realloc(void* block, unsigned count, unsigned size);

typedef struct itex_timing {
  unsigned seconds; /* wall-clock time, modulo 2^32 */
  unsigned microseconds;
} itex_timing;

/* Stores the present time and returns 0. */
TESSOLV_API int start_timing(itex_timing* start);
/* The seconds since start_timing. */
TESSOLV_API double get_time_span(const itex_timing* start);

/* Prints up to 16 frames of the calling thread's stack on standard output. */
TESSOLV_API void print_trace(void);
/* Logs an error and ends the process with status 7. */
TESSOLV_API void itex_not_implemented(void);

TESSOLV_END_C

#endif
