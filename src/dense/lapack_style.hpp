// What the routines that are called as LAPACK's are have in common.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "dense/view.hpp"

extern "C" void xerbla_(const char* routine, const int* position, std::size_t routine_length);

namespace tessolv {

struct Argument {
  int position;
  bool valid;
};

// Sets info, and reports the first bad argument.
inline bool check_arguments(std::string_view routine, int* info, std::initializer_list<Argument> arguments) {
  const Argument* const bad = std::ranges::find(arguments, false, &Argument::valid);
  *info = bad == arguments.end() ? 0 : -bad->position;
  if (*info != 0) xerbla_(routine.data(), &bad->position, routine.size());
  return *info == 0;
}

inline bool holds_rows(int leading_dimension, int rows) { return leading_dimension >= std::max(rows, 1); }

// A caller's block of T; complex values arrive as pairs of doubles.
template <class T, class Real>
DenseView<T> callers_block(Real* a, int rows, int columns, int leading_dimension) {
  return {reinterpret_cast<T*>(a), std::max(rows, 0), std::max(columns, 0), std::max(leading_dimension, 0)};
}

// Our ~p for a 2×2 pivot already equals LAPACK's −(p + 1).
inline void count_from_one(std::span<Index> pivot) {
  for (Index& p : pivot) p += p >= 0;
}

}  // namespace tessolv
