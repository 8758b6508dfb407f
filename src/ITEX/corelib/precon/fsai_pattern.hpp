// The earlier columns in which a row of a factorized approximate inverse may have coefficients.
#pragma once

#include "ITEX/corelib/matrix/smat.hpp"
#include "ITEX/corelib/precon/sparse_row.hpp"

namespace tessolv::itex {

// The part of a finished row in the block diagonal. A delayed row is in a pair that was not prescribed.
enum class PivotRole : char { single, first_of_pair, second_of_pair, delayed };

struct PatternOptions {
  int level;
  double drop_tol, size_factor, size_exponent;
};

// A pattern ascends, and lasts until the next one is asked for.
class RowPatterns {
 public:
  RowPatterns(const smat& A, const PatternOptions& options);

  // The columns from `lowest` on that a power of A couples most strongly to row i. `roles` covers the rows before i.
  std::span<const Index> gen_row_pat(Index i, Index lowest, std::span<const PivotRole> roles);
  // The columns below i − offset in row i of the pattern S, whose last entry is taken for the diagonal.
  std::span<const Index> get_row_pat(const smat& S, Index i, Index offset);

 private:
  void reach_by_powers(Index i, Index lowest, Offset limit);
  void spread(Index column, double weight, Index lowest);
  void take_with_partners(Index i, std::span<const PivotRole> roles);
  void take(Index column, double weight);
  void make_room(std::size_t count);

  SmatView<double> A_;
  SmatPtr columns_;  // Aᵀ
  PatternOptions options_;
  SparseRow reached_;  // the columns of all levels so far, with the weights of the last
  std::vector<double> previous_, weights_;
  std::vector<Index> candidates_, J_;
};

}  // namespace tessolv::itex
