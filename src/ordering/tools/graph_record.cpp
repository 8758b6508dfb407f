// The caller's graph record: making, freeing and checking one.
#include <cstdio>
#include <numeric>
#include <utility>

#include "base/failure.hpp"
#include "base/scalar.hpp"
#include "tessolv/kernels/dissection.h"

namespace {

using tessolv::Offset;

// The values of op_kind that METIS_SetUpGraph treats apart.
constexpr int kway_operation = 2, volume_operation = 6;
// Bits of wgtflag, so 3 means that both kinds of weight are given.
constexpr int edge_weights_given = 1, vertex_weights_given = 2;

// Over the caller's arrays, with arrays of ones where asked for, and wdegree and cmap of its own.
void set_up(NDGraph& graph, bool unit_vwgt, bool unit_adjwgt) {
  const int n = graph.nvtxs;
  graph.nedges = graph.xadj[n];
  // Must match what is carved below. With 4 vertices, 10 entries and both kinds of unit weight it
  // is 3 * 4 + 10 = 22 ints.
  const Offset ints = Offset{unit_vwgt ? 3 : 2} * n + (unit_adjwgt ? graph.nedges : 0);
  // All pieces share this one block, so freeing gdata releases them together, and none of them may
  // be freed alone.
  int* next = graph.gdata = static_cast<int*>(METIS_GKmalloc(ints * sizeof(int), "SetUpGraph: gdata"));
  const auto carve = [&](int count) { return std::exchange(next, next + count); };
  if (unit_vwgt) graph.vwgt = METIS_idxset(n, 1, carve(n));
  if (unit_adjwgt) graph.adjwgt = METIS_idxset(graph.nedges, 1, carve(graph.nedges));
  graph.wdegree = carve(n);
  graph.cmap = carve(n);
  for (int v = 0; v < n; ++v) {
    const int degree = graph.xadj[v + 1] - graph.xadj[v];
    // Without edge weights each edge counts as one, so the plain degree is the sum.
    graph.wdegree[v] = graph.adjwgt ? METIS_idxsum(degree, graph.adjwgt + graph.xadj[v]) : degree;
  }
}

float* normalised_weights(int n, int ncon, const int* vwgt) {
  auto* const nvwgt = static_cast<float*>(METIS_GKmalloc(sizeof(float) * n * ncon, "SetUpGraph: nvwgt"));
  for (int j = 0; j < ncon; ++j) {
    // The weights of a vertex lie side by side, so constraint j is found at every ncon-th place.
    // With two constraints, 1, 10, 3, 30 becomes 0.25, 0.25, 0.75, 0.75. The total is a double to
    // keep the division from being one of integers.
    const double total = METIS_idxsum_strd(n, vwgt + j, ncon);
    for (Offset k = j; k < Offset{n} * ncon; k += ncon) nvwgt[k] = static_cast<float>(vwgt[k] / total);
  }
  return nvwgt;
}

// The format must take the label first, as a string, and then the values in order.
template <class... Values>
[[noreturn]] void fail(const char* format, const char* label, Values... values) {
  std::printf(format, label, values...);
  tessolv::abort_process();
}

}  // namespace

// Members that are not named become zero or null, so a record that was never set up can go to
// METIS_FreeGraph.
void METIS_InitGraph(NDGraph* graph) { *graph = {.nvtxs = -1, .nedges = -1, .ncon = -1}; }

NDGraph* METIS_CreateGraph() {
  auto* const graph = static_cast<NDGraph*>(METIS_GKmalloc(sizeof(NDGraph), "CreateCoarseGraph: graph"));
  METIS_InitGraph(graph);
  return graph;
}

// Frees the record as well, so it must come from the heap, as that of METIS_CreateGraph does. The
// caller's xadj and adjncy are left alone.
void METIS_FreeGraph(NDGraph* graph) { METIS_GKfree(graph->gdata, graph->nvwgt, graph->rdata, graph, &METIS_dummy); }

// Leaves vwgt and adjwgt null instead of filling them with ones, so wdegree holds plain degrees.
void METIS_SetUpGraphKway(NDGraph* graph, int n, int* xadj, int* adjncy) {
  *graph = {.nvtxs = n, .xadj = xadj, .adjncy = adjncy, .ncon = 1};
  set_up(*graph, false, false);
}

void METIS_SetUpGraph(NDGraph* graph, int op_kind, int n, int ncon, int* xadj, int* adjncy, int* vwgt, int* adjwgt,
                      int wgtflag) {
  if (op_kind == kway_operation && ncon == 1 && wgtflag == 0) return METIS_SetUpGraphKway(graph, n, xadj, adjncy);
  *graph = {
      .nvtxs = n, .xadj = xadj, .vwgt = ncon == 1 ? vwgt : nullptr, .adjncy = adjncy, .adjwgt = adjwgt, .ncon = ncon};
  // Flag 0 asks for ones in both arrays and flag 1 for vertex weights only. With several
  // constraints vwgt stays null, and the shares in nvwgt take its place.
  set_up(*graph, ncon == 1 && !(wgtflag & vertex_weights_given), !(wgtflag & edge_weights_given));
  if (ncon > 1) graph->nvwgt = normalised_weights(n, ncon, vwgt);
  // The labels, which start as the identity, are made for the other operations only.
  if (op_kind == kway_operation || op_kind == volume_operation) return;
  graph->label = METIS_idxmalloc(n, "SetUpGraph: label");
  std::iota(graph->label, graph->label + n, 0);
}

// Each vertex must map to a coarse vertex from 0 to cnvtxs - 1; the first that does not ends the
// process.
void TestCMap(const NDGraph* graph, int cnvtxs, const char* label) {
  for (int i = 0; i < graph->nvtxs; ++i)
    if (graph->cmap[i] < 0 || graph->cmap[i] >= cnvtxs)
      fail("%s: cmap invalid: cmap[%i] = %i, cnvtxs: %i, nvtxs: %i\n", label, i, graph->cmap[i], cnvtxs, graph->nvtxs);
}

void TestPartition(const NDGraph* graph, const char* label) {
  constexpr int separator = 2;
  for (int i = 0; i < graph->nvtxs; ++i) {
    const int part = graph->where[i];
    if (part < 0 || part > separator) fail("%s: graph partision is wrong!!! where[%i] = %i\n", label, i, part);
    // A separator vertex may touch all zones. A forbidden edge is found from its ends in the
    // halves.
    if (part == separator) continue;
    for (int j = graph->xadj[i]; j < graph->xadj[i + 1]; ++j)
      if (const int k = graph->adjncy[j]; graph->where[k] != part && graph->where[k] != separator)
        fail("%s: graph partition is wrong!!! i: %i, k: %i, mypart: %i\n", label, i, k, part);
  }
}

void TestGraph(const NDGraph* graph, const char* label) {
  const int n = graph->nvtxs, m = graph->nedges;
  const int *xadj = graph->xadj, *adjncy = graph->adjncy;
  const auto report = [&](const char* format, auto... values) {
    // The sizes are printed before the message itself, as fail does not return.
    std::printf("%s: nvtxs: %i, nedges: %i\n", label, n, m);
    fail(format, label, values...);
  };
  for (int i = 0; i < n; ++i) {
    if (xadj[i] > m) report("%s: xadj is inconsistent: i: %i, xadj[i]: %i, nedges: %i\n", i, xadj[i], m);
    if (xadj[i] < 0) report("%s: xadj is inconsistent: i: %i, xadj[i]: %i\n", i, xadj[i]);
    // Equal neighbours in xadj are allowed, since they describe a vertex without edges.
    if (i > 0 && xadj[i] < xadj[i - 1])
      report("%s: xadj is inconsistent: i: %i, xadj[i]: %i, xadj[i-1]: %i\n", i, xadj[i], xadj[i - 1]);
  }
  // Tests the range of each entry, not whether an edge is listed from both its ends.
  for (int j = 0; j < m; ++j) {
    if (adjncy[j] >= n) report("%s: adjncy is inconsistent: i: %i, adjncy[i]: %i, nvtxs: %i\n", j, adjncy[j], n);
    if (adjncy[j] < 0) report("%s: adjncy is inconsistent: i: %i, adjncy[i]: %i\n", j, adjncy[j]);
  }
}
