#include "analysis/supernodes.hpp"

#include <algorithm>

#include "analysis/elimination_tree.hpp"
#include "analysis/failures.hpp"

namespace tessolv {
namespace {

// No column of L may start within 2n of this position, counted from 1.
constexpr Offset position_limit = 2147483645;

// Fills snode, and returns the longest chain of columns that only the panel width keeps from being one supernode.
Index fndspa_tessolv_(std::span<const Index> parent, std::span<const Index> colcnt, Index panel_width,
                      std::vector<Index>& snode) {
  // Column j − 1 is column j with one more row on top.
  const auto continues_chain = [&](Index j) { return parent[j - 1] == j && colcnt[j - 1] == colcnt[j] + 1; };

  snode.assign(parent.size(), 0);
  Index chain = 1, width = 1, longest = 1;
  for (Index j = 1; j < std::ssize(snode); ++j) {
    chain = continues_chain(j) ? chain + 1 : 1;
    width = chain > 1 && width < panel_width ? width + 1 : 1;
    snode[j] = snode[j - 1] + (width == 1);
    longest = std::max(longest, chain);
  }
  return longest;
}

// The first column of each supernode, and n.
std::vector<Index> fndspb_tessolv_(std::span<const Index> snode) {
  std::vector<Index> xsuper(snode.back() + 2, 0);
  for (Index j = 0; j < std::ssize(snode); ++j) xsuper[snode[j] + 1] = j + 1;
  return xsuper;
}

void lay_out_storage(std::span<const Index> colcnt, bool triangle, Supernodes& supernodes, AnalysisFigures& figures) {
  const Index count = supernodes.count();
  supernodes.xlindx.assign(count + 1, 0);
  supernodes.xlnz.assign(count + 1, 0);
  supernodes.xunz.assign(triangle ? 0 : count + 1, 0);
  for (Index s = 0; s < count; ++s) {
    const Index height = colcnt[supernodes.first(s)];
    const Offset width = supernodes.width(s);
    supernodes.xlindx[s + 1] = supernodes.xlindx[s] + height;
    supernodes.xlnz[s + 1] = supernodes.xlnz[s] + width * height;
    if (!triangle) supernodes.xunz[s + 1] = supernodes.xunz[s] + width * (height - width);
    figures.longest_column = std::max(figures.longest_column, height);
  }
  figures.nnz_l = supernodes.xlnz.back();
  figures.nnz_u = triangle ? 1 : std::max<Offset>(1, supernodes.xunz.back());

  // U is never longer than L.
  const Offset last_column_start = 1 + figures.nnz_l - supernodes.height(count - 1), n = std::ssize(colcnt);
  if (last_column_start + 2 * n >= position_limit) throw Failure(Error::overflow, structure_too_large);
}

// A supernode that runs past the end of a range belongs to the range that follows.
std::vector<Range> supernode_ranges(std::span<const Range> subtrees, const Supernodes& supernodes) {
  std::vector<Range> ddist;
  for (const Range range : subtrees) {
    ddist.push_back({supernodes.snode[range.first], supernodes.snode[range.last + 1] - 1});
  }
  ddist.push_back({ddist.back().last + 1, supernodes.count() - 1});
  return ddist;
}

}  // namespace

void sfinit_tessolv_(Index panel_width, bool triangle, std::span<const Range> subtrees, AnalysisWork& work,
                     Analysis& analysis) {
  EliminationTree tree = etdr_tessolv_(work.graph);
  work.colcnt = lnnt_tessolv_(work.graph, tree);
  work.parent = std::move(tree.parent);

  Supernodes& supernodes = analysis.supernodes;
  analysis.figures.longest_chain = fndspa_tessolv_(work.parent, work.colcnt, panel_width, supernodes.snode);
  supernodes.xsuper = fndspb_tessolv_(supernodes.snode);
  lay_out_storage(work.colcnt, triangle, supernodes, analysis.figures);
  analysis.ddist = supernode_ranges(subtrees, supernodes);
}

void stree_tessolv_(std::span<const Index> parent, Supernodes& supernodes) {
  supernodes.sparent.resize(supernodes.count());
  for (Index s = 0; s < supernodes.count(); ++s) {
    const Index above = parent[supernodes.xsuper[s + 1] - 1];
    supernodes.sparent[s] = above == none ? none : supernodes.snode[above];
  }
}

// Row i of L lies in the supernodes on the paths from its earlier neighbours up to its own. Taking the rows in order
// leaves every list ascending with no sort or merge, at one step for each entry of lindx.
void symfct_tessolv_(const OrderedGraph& graph, Supernodes& supernodes) {
  struct List {
    Index next, end;  // in lindx, which is shorter than lnz
    Index parent;
    Index latest_row = none;
  };
  std::vector<List> lists;
  lists.reserve(supernodes.count());
  for (Index s = 0; s < supernodes.count(); ++s) {
    lists.push_back({static_cast<Index>(supernodes.xlindx[s]), static_cast<Index>(supernodes.xlindx[s + 1]),
                     supernodes.sparent[s]});
  }
  supernodes.lindx.resize(supernodes.xlindx.back());

  const auto append = [&](List& list, Index row) {
    if (list.next == list.end) throw Failure(Error::reordering, structure_inconsistent);
    supernodes.lindx[list.next++] = list.latest_row = row;
  };
  for (Index i = 0; i < graph.size(); ++i) {
    append(lists[supernodes.snode[i]], i);
    for (const Index j : graph.earlier(i)) {
      for (Index s = supernodes.snode[j]; lists[s].latest_row != i; s = lists[s].parent) append(lists[s], i);
    }
  }
  if (!std::ranges::all_of(lists, [](const List& list) { return list.next == list.end; })) {
    throw Failure(Error::reordering, structure_inconsistent);
  }
}

}  // namespace tessolv
