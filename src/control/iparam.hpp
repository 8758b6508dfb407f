// The caller's iparam. This is the one file that knows the numbers of its entries.
#pragma once

#include <algorithm>
#include <limits>

#include "base/matrix_type.hpp"
#include "base/scalar.hpp"

namespace tessolv {

// Counted from 1, as in docs/reference.md.
enum class Param {
  use_given = 1,
  ordering = 2,
  threads = 3,
  iteration = 4,
  permutation = 5,
  solution_in_b = 6,
  refinement_steps = 7,
  max_refinement = 8,
  count_memory = 9,
  perturbation = 10,
  scaling = 11,
  transposed = 12,
  matching = 13,
  perturbed_pivots = 14,
  peak_memory = 15,
  permanent_memory = 16,
  factor_memory = 17,
  factor_entries = 18,
  operations = 19,
  iteration_report = 20,
  pivoting = 21,
  positive_pivots = 22,
  negative_pivots = 23,
  factor_scheme = 24,
  solve_scheme = 25,
  solve_part = 26,
  dissection = 28,
  single_precision = 29,
  panel_width = 30,
  max_levels = 38,
  min_level_size = 39,
  fill_ratio = 40,
  schur_mantissa = 41,
  schur_exponent = 42,
  max_iterations = 43,
  kappa = 44,
  drop_exponent = 45,
  tolerance_exponent = 46,
  drop_mantissa = 47,
  expected_negative = 48,
  iterative_path = 49,
  reserved = 50,
};

class Iparam {
 public:
  static constexpr int length = 64;
  // In Param::transposed: a diagonal matrix was solved without the handle. It does not ask for the transpose.
  static constexpr int shortcut_mark = -1;

  explicit Iparam(int* entries) : entries_(entries) {}

  int& operator[](Param entry) const { return entries_[static_cast<int>(entry) - 1]; }

  // Stores a figure that may not fit an entry.
  void report(Param entry, Offset figure) const {
    (*this)[entry] = static_cast<int>(std::min<Offset>(figure, std::numeric_limits<int>::max()));
  }

  // What tessolvinit_ leaves.
  void set_initial(MatrixType type) const;
  // What every analysis writes when Param::use_given is 0.
  void set_defaults(MatrixType type) const;

 private:
  void clear(Param first, Param last) const { std::fill(&(*this)[first], &(*this)[last] + 1, 0); }

  int* entries_;
};

}  // namespace tessolv
