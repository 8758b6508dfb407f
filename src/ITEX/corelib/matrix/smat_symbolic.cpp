// Patterns of triangular factors and of their inverses, built row by row as unions of earlier rows.
#include "ITEX/corelib/matrix/smat_symbolic.hpp"

#include <utility>
#include <vector>

#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/matrix/waiting_lists.hpp"
#include "tessolv/itex/smat_symbolic.h"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat_symbolic";

// A structure that grows by one set of columns at a time.
class RowUnions {
 public:
  RowUnions(const smat& like, bool symmetric)
      : builder_({like.m, like.n, symmetric, false, false}, like.nnz), last_row_(std::max(like.m, like.n), none) {}

  bool holds(Index column) const { return last_row_[column] == builder_.rows(); }
  void insert(Index column) {
    if (std::exchange(last_row_[column], builder_.rows()) != builder_.rows()) collected_.push_back(column);
  }
  void insert(const PatternView& from, Index row) {
    for (Index k = from.begin(row); k < from.end(row); ++k) insert(from.column(k));
  }
  // What the current row has so far, in the order found.
  std::vector<Index>& collected() { return collected_; }

  // Stores the current row as it stands, or sorted.
  void end_row() {
    for (const Index column : collected_) builder_.add(column);
    builder_.end_row();
    collected_.clear();
  }
  void end_sorted_row() {
    std::ranges::sort(collected_);
    end_row();
  }

  // A finished row; valid until the next one ends.
  std::span<const Index> row(Index i) {
    const smat& rows = builder_.matrix();
    return {rows.ja + rows.ia[i], rows.ja + rows.ia[i + 1]};
  }
  SmatPtr finish() { return builder_.finish(); }

 private:
  SmatBuilder<> builder_;
  std::vector<Index> last_row_;  // in which each column was collected
  std::vector<Index> collected_;
};

enum class RowForm {
  expanded,          // the diagonal, then the other columns in ascending order
  dense_block,       // a first word e for the columns i .. e, then the others as found
  reached_diagonal,  // expanded, but with the diagonal only where A or fill puts it
};

// Row i of the factor of P·A·Pᵀ is its row of A together with the rows of its children in the elimination tree.
SmatPtr eliminate(const smat& A, std::span<const Index> p, RowForm form) {
  TESSOLV_REQUIRE(source, A.m == A.n && std::cmp_equal(p.size(), A.m));
  const SmatPtr full = A.sym ? full_copy(A, false) : nullptr;
  const PatternView a = pattern(full ? *full : A);
  const std::vector<Index> old_row = inverse_of(p);
  RowUnions factor(A, A.sym || form == RowForm::reached_diagonal);
  WaitingLists children(A.m);

  for (Index i = 0; i < A.m; ++i) {
    Index block_end = i;
    bool has_diagonal = form != RowForm::reached_diagonal;
    const auto collect = [&](Index column) {
      has_diagonal |= column == i;
      if (column > block_end) factor.insert(column);
    };
    children.for_each_under(i, [&](Index child) {
      if (form == RowForm::dense_block) block_end = std::max(block_end, factor.row(child)[0]);
      std::ranges::for_each(factor.row(child), collect);
    });
    for (Index k = a.begin(old_row[i]); k < a.end(old_row[i]); ++k) collect(p[a.column(k)]);

    std::vector<Index>& columns = factor.collected();
    if (form == RowForm::dense_block) {
      while (block_end + 1 < A.m && factor.holds(block_end + 1)) ++block_end;
      std::erase_if(columns, [&](Index column) { return column <= block_end; });
    } else {
      std::ranges::sort(columns);
    }
    if (block_end > i) {
      children.enqueue(i, i + 1);
    } else if (!columns.empty()) {
      children.enqueue(i, std::ranges::min(columns));
    }
    if (has_diagonal) columns.insert(columns.begin(), block_end);
    factor.end_row();
  }
  return factor.finish();
}

}  // namespace

// A finished row waits under each of its columns in turn, from its second on, and gives that row all it has left.
SmatPtr factor_pattern(const smat& A) {
  log_debug(source, "Symbolic factorization ...");
  const Stopwatch watch;
  RowUnions factor(A, A.sym);
  WaitingLists waiting(std::max(A.m, A.n));
  std::vector<Index> cursor(A.m);  // within the row
  const auto advance = [&](Index k) {
    if (++cursor[k] < std::ssize(factor.row(k))) waiting.enqueue(k, factor.row(k)[cursor[k]]);
  };
  for (Index i = 0; i < A.m; ++i) {
    factor.insert(pattern(A), i);
    waiting.for_each_under(i, [&](Index k) {
      for (const Index column : factor.row(k).subspan(cursor[k])) factor.insert(column);
      advance(k);
    });
    factor.end_sorted_row();
    advance(i);
  }
  SmatPtr result = factor.finish();
  log_status("Symbolic factorization took %f secs.", watch.seconds());
  return result;
}

SmatPtr inverse_pattern(const smat& L) {
  const PatternView l = pattern(L);
  RowUnions inverse(L, L.sym);
  for (Index i = 0; i < L.m; ++i, inverse.end_sorted_row()) {
    inverse.insert(l, i);
    for (Index k = l.begin(i); k < l.end(i); ++k) {
      if (l.column(k) >= i) continue;
      for (const Index column : inverse.row(l.column(k))) inverse.insert(column);
    }
  }
  return inverse.finish();
}

SmatPtr approximate_inverse_pattern(const smat& L) {
  TESSOLV_REQUIRE(source, L.n <= L.m);
  const PatternView l = pattern(L);
  RowUnions inverse(L, L.sym);
  for (Index i = 0; i < L.m; ++i, inverse.end_sorted_row()) {
    inverse.insert(l, i);
    for (Index k = l.begin(i); k < l.end(i); ++k) inverse.insert(l, l.column(k));
  }
  return inverse.finish();
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

smat* smat_symbolic_fact(const smat* A, const perm* p) {
  log_debug(source, "Symbolic factorization ...");
  const Stopwatch watch;
  smat* factor = hand_over([&] { return eliminate(*A, elements(*p), RowForm::expanded); });
  log_status("Symbolic factorization took %f secs.", watch.seconds());
  return factor;
}

smat* smat_symbolic_fact_dbc(const smat* A, const perm* p) {
  log_debug(source, "Symbolic factorization (DBC) ...");
  const Stopwatch watch;
  smat* factor = hand_over([&] { return eliminate(*A, elements(*p), RowForm::dense_block); });
  log_debug(source, "Symbolic factorization (DBC) took %f secs.", watch.seconds());
  return factor;
}

smat* smat_symbolic_fact_rc(const smat* A, const perm* p) {
  log_debug(source, "Symbolic RC factorization ...");
  const Stopwatch watch;
  smat* factor = hand_over([&] { return eliminate(*A, elements(*p), RowForm::reached_diagonal); });
  log_status("Symbolic RC factorization took %f secs.", watch.seconds());
  return factor;
}

smat* gen_symbolic_fact(const smat* A) {
  return hand_over([&] { return factor_pattern(*A); });
}

smat* gen_symbolic_inv(const smat* L) {
  return hand_over([&] { return inverse_pattern(*L); });
}

smat* gen_symbolic_inv_approx(const smat* L) {
  return hand_over([&] { return approximate_inverse_pattern(*L); });
}
