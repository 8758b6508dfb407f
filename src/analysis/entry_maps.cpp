// Where each of the caller's entries lands in the factor, so that a factorization scatters them without searching.
#include <algorithm>
#include <numeric>
#include <utility>

#include "analysis/stages.hpp"
#include "sparse/permutation.hpp"

namespace tessolv {
namespace {

// A counting sort of entries into a map by column: count each, call allocate(), add each in the same order, finish().
class MapBuilder {
 public:
  explicit MapBuilder(Index n) { map_.start.assign(Offset{n} + 2, 0); }

  void count(Index column) { ++map_.start[column + 2]; }
  void allocate() {
    std::partial_sum(map_.start.begin(), map_.start.end(), map_.start.begin());
    map_.place.resize(map_.start.back());
    map_.luperm.resize(map_.start.back());
    map_.start.pop_back();
  }
  // `row` is a row of the factor, or its complement for a mirror image.
  void add(Index column, Index row, Index entry) {
    const Index k = map_.start[column + 1]++;
    map_.place[k] = row;
    map_.luperm[k] = entry;
  }

  // Turns each row into its place among rows_of(s), for the supernode s of its column.
  template <class RowsOf>
  EntryMap finish(const Supernodes& supernodes, RowsOf rows_of) && {
    Buffer<Index> relative(std::ssize(supernodes.snode));
    for (Index s = 0; s < supernodes.count(); ++s) {
      for (Index place = 0; const Index row : rows_of(s)) relative[row] = place++;
      for (Index k = map_.start[supernodes.first(s)], end = map_.start[supernodes.xsuper[s + 1]]; k < end; ++k) {
        const Index mirror = map_.place[k] < 0 ? ~0 : 0;
        map_.place[k] = relative[map_.place[k] ^ mirror] ^ mirror;
      }
    }
    return std::move(map_);
  }

 private:
  EntryMap map_;
};

// Calls visit(i, j, k) for the caller's entry k at position (i, j), reading the caller's arrays front to back.
template <class Visit>
void for_each_placed_entry(PatternView pattern, std::span<const Index> row_position,
                           std::span<const Index> column_position, Visit visit) {
  for (Index p = 0; p < pattern.rows; ++p) {
    const Index i = row_position[p];
    for (Index k = pattern.begin(p), end = pattern.end(p); k < end; ++k) {
      visit(i, column_position[pattern.column(k)], k);
    }
  }
}

}  // namespace

void invs_perm_mod_tessolv_(const InputMatrix& matrix, const AnalysisWork& work, Analysis& analysis) {
  const Supernodes& supernodes = analysis.supernodes;
  const auto for_each_entry = [&](auto visit) { for_each_placed_entry(matrix.pattern, work.invp, work.invp, visit); };

  MapBuilder lower(analysis.n);
  for_each_entry([&](Index i, Index j, Index) { lower.count(std::min(i, j)); });
  lower.allocate();
  for_each_entry([&](Index i, Index j, Index k) { lower.add(std::min(i, j), j > i ? ~j : i, k); });

  analysis.lmap = std::move(lower).finish(supernodes, [&](Index s) { return supernodes.rows(s); });
  analysis.figures.l_entries = matrix.pattern.entries();
}

void inv_perm_mod_mod_tessolv_(const InputMatrix& matrix, const AnalysisWork& work, Analysis& analysis) {
  const Supernodes& supernodes = analysis.supernodes;
  const std::vector<Index> row_position = inverse_of(analysis.row_of);
  const auto for_each_entry = [&](auto visit) { for_each_placed_entry(matrix.pattern, row_position, work.invp, visit); };
  // lnz holds the diagonal blocks whole.
  const auto in_lnz = [&](Index i, Index j) { return j < supernodes.xsuper[supernodes.snode[i] + 1]; };

  MapBuilder lower(analysis.n), upper(analysis.n);
  for_each_entry([&](Index i, Index j, Index) { in_lnz(i, j) ? lower.count(j) : upper.count(i); });
  lower.allocate();
  upper.allocate();
  for_each_entry([&](Index i, Index j, Index k) { in_lnz(i, j) ? lower.add(j, i, k) : upper.add(i, j, k); });

  analysis.lmap = std::move(lower).finish(supernodes, [&](Index s) { return supernodes.rows(s); });
  analysis.umap = std::move(upper).finish(supernodes, [&](Index s) { return supernodes.rows_below(s); });
  analysis.figures.l_entries = analysis.lmap.start.back();
  analysis.figures.u_entries = analysis.umap.start.back();
}

}  // namespace tessolv
