// Printing the layer's records on standard output.
#pragma once

#include <cstdio>
#include <span>

#include "base/failure.hpp"
#include "sparse/record_text.hpp"
#include "tessolv/itex/smat.h"

namespace tessolv::itex {

// The body of a C entry that prints one of the records shared with the solver.
template <class Record>
void print_record(const Record& record, const char* routine = __builtin_FUNCTION()) noexcept {
  or_abort([&] { std::fputs(to_text(record).c_str(), stdout); }, routine);
}

// Prints each value by `format`; of more than 2·`end` values only that many at either end, with `gap` between them.
template <class T>
void print_ends(std::span<T> values, std::size_t end, const char* format, const char* separator, const char* gap) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k == end && values.size() > 2 * end) {
      std::fputs(gap, stdout);
      k = values.size() - end;
    }
    if (k > 0) std::fputs(separator, stdout);
    std::printf(format, values[k]);
  }
}

// One line for each array that a matrix has, its ends only if it is long, and then an empty line.
inline void print_arrays(const char* matrix, const smat& structure, const double* values, Offset value_count) {
  constexpr std::size_t shown_at_each_end = 20;
  const auto print = [&](const char* name, const auto* array, Offset count, const char* format) {
    if (!array) return;
    std::printf("*%s->%s = { ", matrix, name);
    print_ends(std::span(array, static_cast<std::size_t>(count)), shown_at_each_end, format, ", ", ", ...");
    std::puts(" }");
  };
  print("ia", structure.ia, structure.m + 1, "%d");
  print("ja", structure.ja, structure.nnz, "%d");
  print("a", values, value_count, "%e");
  std::putchar('\n');
}

}  // namespace tessolv::itex
