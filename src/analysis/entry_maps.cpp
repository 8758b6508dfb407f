// Where each of the caller's entries lands in the factor, so that a factorization scatters them without searching.
#include <algorithm>
#include <utility>

#include "analysis/stages.hpp"
#include "sparse/permutation.hpp"
#include "sparse/structure.hpp"

namespace tessolv {
namespace {

// The map of the entries that list(add) names by add(column, row, entry), with ~row for a mirror image.
// rows_of(s) are the rows that a column of supernode s stores.
template <class RowsOf, class List>
EntryMap map_entries(const Analysis& analysis, RowsOf rows_of, List list) {
  Rearranged columns = collect_rows(analysis.n, analysis.n, Sources::keep, list);
  EntryMap map{std::move(columns.ia), std::move(columns.ja), std::move(columns.source)};

  const Supernodes& supernodes = analysis.supernodes;
  Buffer<Index> relative(analysis.n);
  for (Index s = 0; s < supernodes.count(); ++s) {
    for (Index place = 0; const Index row : rows_of(s)) relative[row] = place++;
    for (Index k = map.start[supernodes.first(s)], end = map.start[supernodes.xsuper[s + 1]]; k < end; ++k) {
      const Index mirror = map.place[k] < 0 ? ~0 : 0;
      map.place[k] = relative[map.place[k] ^ mirror] ^ mirror;
    }
  }
  return map;
}

}  // namespace

void invs_perm_mod_tessolv_(const InputMatrix& matrix, const AnalysisWork& work, Analysis& analysis) {
  const auto rows = [&](Index s) { return analysis.supernodes.rows(s); };
  analysis.lmap = map_entries(analysis, rows, [&](auto add) {
    for_each_entry(matrix.pattern, [&](Index p, Index q, Index k) {
      const Index i = work.invp[p], j = work.invp[q];
      add(std::min(i, j), j > i ? ~j : i, k);
    });
  });
  analysis.figures.l_entries = analysis.lmap.start.back();
}

void inv_perm_mod_mod_tessolv_(const InputMatrix& matrix, const AnalysisWork& work, Analysis& analysis) {
  const Supernodes& supernodes = analysis.supernodes;
  const std::vector<Index> row_position = inverse_of(analysis.row_of);
  // Calls visit(i, j, k) for the entries on one side: lnz holds each row up to the end of its diagonal block.
  const auto for_each_entry_in = [&](bool lnz, auto visit) {
    for (Index p = 0; p < analysis.n; ++p) {
      const Index i = row_position[p], block_end = supernodes.xsuper[supernodes.snode[i] + 1];
      for (Index k = matrix.pattern.begin(p), end = matrix.pattern.end(p); k < end; ++k) {
        if (const Index j = work.invp[matrix.pattern.column(k)]; (j < block_end) == lnz) visit(i, j, k);
      }
    }
  };
  const auto rows = [&](Index s) { return supernodes.rows(s); };
  const auto rows_below = [&](Index s) { return supernodes.rows_below(s); };

  analysis.lmap = map_entries(
      analysis, rows, [&](auto add) { for_each_entry_in(true, [&](Index i, Index j, Index k) { add(j, i, k); }); });
  analysis.umap = map_entries(analysis, rows_below, [&](auto add) { for_each_entry_in(false, add); });
  analysis.figures.l_entries = analysis.lmap.start.back();
  analysis.figures.u_entries = analysis.umap.start.back();
}

}  // namespace tessolv
