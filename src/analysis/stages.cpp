/*
 * Carries a matrix and its matching through ordering and symbolic analysis to the plan of the
 * factorization. The three stages must run in sequence, since each reads what the one before left
 * in AnalysisWork and Analysis. The first settles the order and the supernode partition, the
 * second uses up the ordered graph to find the rows of the supernodes, and the third derives the
 * update lists from those supernodes and the counts in nmod.
 */
#include "analysis/stages.hpp"

#include <utility>

#include "analysis/failures.hpp"
#include "analysis/graph_ordering.hpp"
#include "analysis/partition.hpp"
#include "analysis/supernodes.hpp"
#include "analysis/updates.hpp"
#include "base/clock.hpp"
#include "sparse/permutation.hpp"

namespace tessolv {
namespace {

struct Order {
  std::vector<Index> perm;
  std::vector<Range> subtrees;  // by position; only a nested dissection has any
};

// An unsymmetric matrix needs the row matching to form its graph. Otherwise the padded pattern, if
// the matching made one, takes the place of the matrix's own.
Pattern graph_of(const InputMatrix& matrix, const Matching& matching) {
  if (is_unsymmetric(matrix.type)) return ladjun_tessolv_(matrix.pattern, matching.match_perm);
  return ladj_mod_tessolv_(matching.padded ? matching.padded->view() : matrix.pattern, stores_triangle(matrix.type));
}

// Shifts the order to count from 0, so {3, 1, 2} becomes {2, 0, 1}. It brings no subtrees.
Order callers_order(std::span<const Index> caller_perm) {
  Order order{{caller_perm.begin(), caller_perm.end()}};
  for (Index& node : order.perm) --node;
  return order;
}

// The symmetric matching orders its own graph, in which a 2×2 block is one node.
Order ddist_init_tessolv_(const Matching& matching, OrderingMethod method) {
  return {matching.match_perm, method == OrderingMethod::nested_dissection ? matching.subtrees : std::vector<Range>()};
}

// The caller's order wins over everything, then the order that came with a symmetric matching.
// Only when both are absent is the graph ordered here.
Order choose_order(MatrixType type, const Pattern& graph, const AnalysisSettings& settings, const Matching& matching) {
  if (!settings.caller_perm.empty()) return callers_order(settings.caller_perm);
  if (is_indefinite(type) && !matching.match_perm.empty()) return ddist_init_tessolv_(matching, settings.ordering);
  Ordering found = fill_reducing_order(graph.view(), settings, settings.nproc);
  return {std::move(found.perm), std::move(found.ddist)};
}

// Restates the matching's rows and factors by position.
void apply_matching(MatrixType type, const Matching& matching, Analysis& analysis) {
  const Index n = analysis.n;
  analysis.row_of = analysis.perm;
  if (is_unsymmetric(type) && !matching.match_perm.empty()) {
    // The diagonal at a position pairs its column with the matched row. If perm[0] is 2 and
    // match_perm[2] is 0, row_of[0] becomes 0.
    for (Index& row : analysis.row_of) row = matching.match_perm[row];
  }
  if (matching.scale_rc.empty()) return;

  const double* column_factor = matching.scale_rc.data();
  // An unsymmetric matching stores n column factors followed by n row factors; a symmetric one has
  // a single set that serves both sides.
  const double* row_factor = is_unsymmetric(type) ? column_factor + n : column_factor;
  analysis.row_scale.resize(n);
  analysis.column_scale.resize(n);
  for (Index i = 0; i < n; ++i) {
    analysis.row_scale[i] = row_factor[analysis.row_of[i]];
    analysis.column_scale[i] = column_factor[analysis.perm[i]];
  }
}

}  // namespace

OrderingTimes reorder1_tessolv_(const InputMatrix& matrix, const AnalysisSettings& settings, const Matching& matching,
                                AnalysisWork& work, Analysis& analysis) {
  OrderingTimes times;
  Stopwatch watch;
  // Returns the time since the last lap and restarts the watch, so the laps do not overlap.
  const auto lap = [&] { return std::exchange(watch, Stopwatch()).seconds(); };

  Pattern graph = graph_of(matrix, matching);
  analysis.n = matrix.n();
  analysis.figures.adjacency = graph.ia.back();
  times.adjacency = lap();

  Order order = choose_order(matrix.type, graph, settings, matching);
  times.ordering = lap();

  // Must come before the permutation is moved and inverted, so that invp and the ordered graph
  // agree with the settled order.
  settle_subtrees(order.subtrees, order.perm);
  analysis.perm = std::move(order.perm);
  work.invp = inverse_of(analysis.perm);
  work.graph = OrderedGraph(graph.view(), analysis.perm, work.invp, settings.nproc);
  // Frees the adjacency before the symbolic work allocates its own arrays; from here on only
  // work.graph is read.
  graph = Pattern();
  sfinit_tessolv_(settings.panel_width, stores_triangle(matrix.type), order.subtrees, work, analysis);
  // Needs analysis.perm in its final form, since rows and factors are looked up through it.
  apply_matching(matrix.type, matching, analysis);
  times.symbolic = lap();
  return times;
}

void reorder2_tessolv_(AnalysisWork& work, Analysis& analysis) {
  Supernodes& supernodes = analysis.supernodes;
  // The supernode tree has to exist first, because symfct_tessolv_ climbs sparent to place each
  // row.
  stree_tessolv_(work.parent, supernodes);
  // The exchange hands over the graph as a temporary, which is released when the statement ends.
  symfct_tessolv_(std::exchange(work.graph, OrderedGraph()), supernodes);
  const Offset tmpsiz = fntz_tessolv_(supernodes);
  analysis.figures.tmpsiz = tmpsiz > 0 ? tmpsiz : analysis.n;
  work.nmod = fnpmod_tessolv_(supernodes);
}

void reorder3_tessolv_(const AnalysisSettings& settings, const AnalysisWork& work, Analysis& analysis) {
  analysis.updates = blkpre_tessolv_(analysis.supernodes, work.nmod);
  analysis.factor_plan = plan_factorization(analysis.supernodes, analysis.updates);
  analysis.subtree_scheme = settings.subtree_scheme && analysis.npart() != 1;
  // With one thread the update lists and the plan are still built, but the memory figures below
  // are left as they were.
  if (settings.nproc < 2) return;

  // The memory figures charge the subtree scheme for the separator's updates, and the dynamic scheme for all updates,
  // once by source and once by target.
  AnalysisFigures& figures = analysis.figures;
  const std::vector<Offset>& xmod = analysis.updates.xmod;
  if (analysis.subtree_scheme) {
    // The last range in ddist is the separator, which follows the subtrees.
    const Range separator = analysis.ddist.back();
    figures.separator_supernodes = separator.last - separator.first + 1;
    // xmod holds running totals, so the difference leaves out what precedes the separator. With
    // xmod {0, 0, 1, 3, 6} and a first supernode of 2, the length is 6 - 1 = 5.
    figures.updsrc_length = xmod.back() - xmod[separator.first];
  } else {
    figures.updsrc_length = figures.up_length = 1 + xmod.back();
  }
}

}  // namespace tessolv
