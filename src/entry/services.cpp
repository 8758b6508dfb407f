/*
 * Small helpers that take their arguments by pointer: they copy integers and reals, trim text,
 * read the thread count and the clock, and print. They keep no state between calls, so whatever
 * must last, such as the clock rate, lives in the caller's variables. Printing of counted values
 * goes through one template, and several entry points have empty bodies and leave their arguments
 * untouched.
 */
#include "tessolv/kernels/services.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/failure.hpp"
#include "base/messages.hpp"

using namespace tessolv;

namespace {

// The format gets four values whatever the count, with zeros after the given ones: two values 7
// and 9 go out as 7, 9, 0, 0. A count below 0 or above 4 gives an empty line, and the values are
// not read.
template <class T>
void print_values(std::FILE* stream, const char* format, int count, const T* values) {
  std::array<T, 4> given{};
  if (count < 0 || count > std::ssize(given)) return print_empty_line(stream);
  std::copy_n(values, count, given.begin());
  print_line(stream, format, given[0], given[1], given[2], given[3]);
}

}  // namespace

// Positions count from 1, so position 1 reads v[0].
void get_comi_(const int* position, const int* v, int* out) { *out = v[*position - 1]; }

void realtessolv_(const double* from, double* to) { *to = *from; }

// Moves eight bytes, two ints, through memcpy, so neither pointer needs the alignment of a 64-bit
// integer. The result keeps the low 32 bits only: 2^32 + 5 returns 5.
int getj8_comi_(int* to, const int* from) {
  std::int64_t value = 0;
  std::memcpy(&value, from, sizeof value);
  std::memcpy(to, &value, sizeof value);
  return static_cast<int>(value);
}
int setj8_comi_(const int* from, int* to) { return getj8_comi_(to, from); }

void vmovup_fc_(const int* kind, const int* nsub, const int* m, const int* source, int* target) {
  std::copy_n(source, *m, target);
  // The offsets are integer quotients. With *kind 1, *nsub 5 and *m 3, the second run goes from
  // source + 6 to target + 4, and target[3] keeps its value.
  std::copy_n(source + (*nsub + 1) / *kind, *m, target + (*m + 1) / *kind);
}

int get_proc_tessolv_(int* threads) {
  const char* const setting = std::getenv("OMP_NUM_THREADS");
  if (!setting) {
    print_line(stdout, "Please set environment variable OMP_NUM_THREADS");
    exit_process(9);
  }
  *threads = static_cast<int>(std::strtol(setting, nullptr, 10));
  std::printf("Using %d CPUS for the factorization \n ", *threads);
  return *threads;
}

int xerbla(const char* routine, const int* number) {
  print_line(stdout, "** On entry to %6s, parameter number %2d had an illegal value", routine, *number);
  return 0;
}

// Cuts trailing blanks and control characters, then terminates the text. *copied counts the
// terminator: "ab" and two blanks, of length 4, give 3. The buffer needs room for *length + 1
// characters.
void conv_atoi_(const int* length, const char* text, int* copied, char* buffer) {
  int kept = std::max(*length, 0);
  while (kept > 0 && static_cast<unsigned char>(text[kept - 1]) <= ' ') --kept;
  *std::copy_n(text, kept, buffer) = '\0';
  *copied = kept + 1;
}

void prints_ci_(const int*, const char* format, const int* count, const int* values) {
  print_values(stdout, format, *count, values);
}
void prints_cj_(const int* length, const char* format, const int* count, const int* values) {
  prints_ci_(length, format, count, values);
}
void prints_cr_(const int*, const char* format, const int* count, const double* values) {
  print_values(stdout, format, *count, values);
}
void prints_cri_(const int*, const char* format, const double* real, const int* integer) {
  print_line(stdout, format, *real, *integer);
}
void print_ci_(const int*, const char* format, const int* count, const int* values) {
  print_values(stderr, format, *count, values);
}
void newline_() { print_empty_line(stdout); }

void my_ftime_tessolv_(struct tms* buffer, long* rate, long* ticks) {
  // The rate is looked up only while it is 0, so the caller sets it to 0 before the first call and
  // keeps it afterwards.
  if (*rate == 0) *rate = sysconf(_SC_CLK_TCK);
  *ticks = static_cast<long>(times(buffer));
}

void open_stat_(const void*, const void*, const void*, const void*, int* status, const void*) { *status = 0; }

void prtivs_tessolv_(const char*, const int*, const int*, const int*, int) {}
void prtivl_tessolv_(const char*, const int*, const long*, const int*, int) {}
void prtrvs_tessolv_(const char*, const int*, const double*, const int*, int) {}
void prtcvs_tessolv_(const char*, const int*, const double*, const int*, int) {}

void br8read_() {}
void r8read_() {}
void br8write_() {}
void r8write_() { print_line(stderr, "r8write without FORTRAN_IO, iparam(9)=0!!"); }
void bi4read_() {}
void i4read_() {}
void bi4write_() {}
void i4write_() {}
void r84rewind_() {}
