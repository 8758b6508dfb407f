// The matrices that the tests of several classes share, and a class's operator as a dense matrix.
#pragma once

#include "ITEX/precon/applied.hpp"
#include "sparse/permutation.hpp"

namespace tessolv::test {

inline Dense laplacian(Index nx, Index ny) { return to_dense(*to_smat(stencil(11, grid(nx, ny), 4))); }

// [H B; Bᵀ 0] with a stored diagonal. H is a Laplacian of order 25, and each of the 5 constraints binds three unknowns,
// the last of them most strongly.
inline constexpr Index saddle_unknowns = 25, saddle_order = 30;
inline itex::SmatPtr saddle_point(int type = -2) {
  std::vector<Triplet> entries = stencil(11, grid(5, 5), 4).triplets();
  for (Index row = saddle_unknowns; row < saddle_order; ++row) {
    entries.push_back({row, row, 0});
    for (Index k = 0; k < 3; ++k) {
      const Index column = (7 * row + 3 * k) % saddle_unknowns;
      entries.push_back({row, column, 1.0 + k});
      entries.push_back({column, row, 1.0 + k});
    }
  }
  return to_smat(Matrix(type, saddle_order, entries));
}

// 2ᵏ times a matrix or values: exact while the entries stay normal numbers.
inline Values power_of_two_times(int k, Values v) {
  for (Complex& x : v) x *= std::ldexp(1.0, k);
  return v;
}
inline Dense power_of_two_times(int k, Dense rows) {
  for (Values& row : rows) row = power_of_two_times(k, std::move(row));
  return rows;
}
inline itex::SmatPtr power_of_two_times(int k, const smat& A) {
  itex::SmatPtr scaled = itex::copy_of(A);
  itex::shift_exponents(itex::values(*scaled), k);
  return scaled;
}

// Sets the class up on A, which must succeed. A must outlive the result.
inline itex::PreconPtr ready(precon_t* made, smat& A) {
  itex::PreconPtr M = itex::adopt(made);
  EXPECT_NE(set_up_quietly(*M, A), 0) << M->name;
  return M;
}

// The columns of M⁻¹.
inline Dense inverse_columns(precon_t& M, Index n) {
  Dense columns(n, Values(n));
  for (Index j = 0; j < n; ++j) {
    columns[j][j] = 1;
    columns[j] = applied(M, columns[j]);
  }
  return columns;
}

inline double distance(const Dense& a, const Dense& b) {
  double largest = a.size() == b.size() ? 0 : INFINITY;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, distance(a[i], b[i]));
  return largest;
}

// For tests in which applications and constructors would log.
class Quiet : public testing::Test {
  itex::ScopedLogLevel level_{itex::silent_level};
};

}  // namespace tessolv::test
