/*
 * Coarsens the graph, splits the coarsest version in two, turns the edges of that cut into a
 * vertex separator, and projects it back level by level with a refinement on each. A single
 * Separator goes by reference through all of these steps, and every step starts from the state
 * that the one before left in it. The entry point at the end picks between one run on the graph
 * itself and one on a graph coarsened beforehand. Option values steer the first cut and the
 * refinement.
 */
#include "ordering/node_bisection.hpp"

#include <algorithm>
#include <cstdio>

#include "ordering/coarsening.hpp"
#include "ordering/edge_bisection.hpp"
#include "tessolv/kernels/dissection.h"

namespace tessolv {
namespace {

// The values of NDOptions::init_scheme and NDOptions::refine_scheme.
enum InitScheme { grown_edge_cut = 1, grown_separator, plain_edge_cut };
enum RefineScheme { two_sided = 1, one_sided, two_then_one, one_then_two, equal_weights, projection_only = 15 };

constexpr int refinement_passes = 8, grown_separator_passes = 6;
constexpr Index fewest_coarse_vertices = 40, most_coarse_vertices = 100;

// No coarse vertex may outweigh the mean of the coarsest graph by more than a half.
Offset vwgt_limit(const WeightedGraph& graph, Index coarsen_stop) {
  // With a total weight of 4000 and a stop at 100 vertices the mean is 40, which gives a limit of
  // 60.
  return scaled(1.5, graph.total_weight / coarsen_stop);
}

EdgeBisection Init2WayPartition_tessolv(const NDContext& context, const WeightedGraph& graph) {
  const Timed timed(context, NDTimer::initial_partition);
  const int scheme = context.options.init_scheme;
  // A request for grown_separator has already been sent to METIS_InitSeparator by
  // MlevelNodeBisection_tessolv, so only the two edge cuts are valid here.
  if (scheme != grown_edge_cut && scheme != plain_edge_cut)
    METIS_errexit("Unknown initial partition type: %d\n", scheme);
  // Subtracting the half keeps the sum exact for an odd total: 7 is split into 3 and 4.
  // METIS_InitSeparator gives the larger half to the first side instead.
  const TargetWeights tpwgts{graph.total_weight / 2, graph.total_weight - graph.total_weight / 2};
  const auto bisect = scheme == grown_edge_cut ? GrowBisection_tessolv : METIS_RandomBisection;
  const EdgeBisection bisection = bisect(context, graph, tpwgts);
  if (context.traces(Trace::first_cut)) std::printf("Initial Cut: %d\n", bisection.mincut());
  return bisection;
}

// Both ends of every cut edge go into the separator, and the refinement thins it.
void ConstructSeparator_tessolv(const NDContext& context, const WeightedGraph& graph, const EdgeBisection& bisection,
                                Separator& separator) {
  const Timed timed(context, NDTimer::separator);
  // A vertex without edges separates nothing and would only add its weight to the separator, so it
  // keeps its side.
  for (const Index v : bisection.border())
    if (graph.degree(v) > 0) bisection.where()[v] = in_separator;
  // Relabelling touches only the side of each vertex, so the separator's own data has to be
  // derived from the labels before the refinement can use it.
  separator.METIS_Compute2WayNodePartitionParams(graph, bisection.where());
  separator.METIS_FM_2WayNodeRefine(context, refinement_passes);
}

void METIS_InitSeparator(const NDContext& context, const WeightedGraph& graph, Separator& separator) {
  const Timed timed(context, NDTimer::initial_partition);
  const TargetWeights tpwgts{graph.total_weight - graph.total_weight / 2, graph.total_weight / 2};
  const EdgeBisection bisection = GrowBisection_tessolv(context, graph, tpwgts);
  for (const Index v : bisection.border()) bisection.where()[v] = in_separator;
  separator.METIS_Compute2WayNodePartitionParams(graph, bisection.where());
  separator.METIS_FM_2WayNodeRefine(context.without_refinement_traces(), grown_separator_passes);
  separator.METIS_Compute2WayNodePartitionParams(graph, bisection.where());
  if (context.traces(Trace::first_cut)) std::printf("Initial Sep: %d\n", separator.pwgts()[in_separator]);
}

// Balancing comes first for every scheme but projection_only, which leaves the separator as
// projected. The order of the tests gives the order of the passes: two_then_one runs the first two
// refinements, one_then_two the second and third. A value that is not listed is balanced and
// nothing more.
void refine_level(const NDContext& context, Separator& separator) {
  const Timed timed(context, NDTimer::refinement);
  const int scheme = context.options.refine_scheme;
  if (scheme != projection_only) separator.METIS_FM_2WayNodeBalance(context);
  if (scheme == two_sided || scheme == two_then_one) separator.METIS_FM_2WayNodeRefine(context, refinement_passes);
  if (scheme == one_sided || scheme == two_then_one || scheme == one_then_two)
    separator.METIS_FM_2WayNodeRefine_OneSided(context, refinement_passes);
  if (scheme == one_then_two) separator.METIS_FM_2WayNodeRefine(context, refinement_passes);
  if (scheme == equal_weights) separator.METIS_FM_2WayNodeRefineEqWgt(context, refinement_passes);
}

// Takes a separator of the coarsest graph to the finest, improving it on every level.
void Refine2WayNode_tessolv(const NDContext& context, const Hierarchy& hierarchy, Separator& separator) {
  const Timed timed(context, NDTimer::uncoarsening);
  refine_level(context, separator);
  // Map number `level` leads from graphs[level] to the next coarser graph. Two maps thus give
  // projections to graphs[1] and then graphs[0]; without a map, the refinement above is all that
  // happens.
  for (std::size_t level = hierarchy.cmaps.size(); level-- > 0;) {
    {
      const Timed projection(context, NDTimer::projection);
      separator.Project2WayNodePartition_tessolv(context.arena, hierarchy.graphs[level], hierarchy.cmaps[level]);
    }
    refine_level(context, separator);
  }
}

void MlevelNodeBisection_tessolv(const NDContext& context, const WeightedGraph& graph, int first_level,
                                 Separator& separator) {
  // An eighth of the vertices, kept within 40 and 100: 200 vertices give 25 and so 40, 600 give
  // 75, and 5000 give 625 and so 100.
  const Index coarsen_stop = std::clamp(graph.nvtxs / 8, fewest_coarse_vertices, most_coarse_vertices);
  const Hierarchy hierarchy =
      Coarsen2Way_tessolv(context, graph, {coarsen_stop, vwgt_limit(graph, coarsen_stop), first_level});
  const WeightedGraph& coarsest = hierarchy.graphs.back();
  if (context.options.init_scheme == grown_separator) {
    METIS_InitSeparator(context, coarsest, separator);
  } else {
    ConstructSeparator_tessolv(context, coarsest, Init2WayPartition_tessolv(context, coarsest), separator);
  }
  Refine2WayNode_tessolv(context, hierarchy, separator);
}

}  // namespace

// With fixed choices in place of random ones all trials are alike, so one is run. What remains of asking for several is
// that the winner is listed afresh, and that an uncompressed graph is tried one level down.
Separator MlevelNodeBisectionMultiple_tessolv(const NDContext& context, const WeightedGraph& graph) {
  Separator separator(context.arena, graph.nvtxs);
  const Index fewest_for_trials = context.compressed() ? 1000 : 2000;
  if (context.options.sep_trials <= 1 || graph.nvtxs < fewest_for_trials) {
    MlevelNodeBisection_tessolv(context, graph, 0, separator);
  } else if (context.compressed()) {
    MlevelNodeBisection_tessolv(context, graph, 0, separator);
    separator.METIS_Compute2WayNodePartitionParams(graph, separator.where());
  } else {
    // A stop just below the present size is met as soon as a level is smaller. The weight limit
    // must not be based on that stop: 2000 vertices of weight 1 would then have a limit below 2,
    // and no two could merge, whereas dividing by 100 allows 30.
    const Hierarchy once =
        Coarsen2Way_tessolv(context, graph, {graph.nvtxs - 1, vwgt_limit(graph, most_coarse_vertices)});
    MlevelNodeBisection_tessolv(context, once.graphs.back(), 1, separator);
    separator.METIS_Compute2WayNodePartitionParams(once.graphs.back(), separator.where());
    Refine2WayNode_tessolv(context, once, separator);
  }
  return separator;
}

}  // namespace tessolv
