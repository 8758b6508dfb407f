// The exported routines that build and search a graph.
#include <algorithm>

#include "analysis/adjacency.hpp"
#include "analysis/services/one_based.hpp"
#include "base/failure.hpp"
#include "tessolv/kernels/analysis.h"

using namespace tessolv;

void diafree_adj_tessolv_(const int* n, const int*, const int*, const int* ia, const int* ja, int* xadj, int* adjncy) {
  or_abort([&] { one_based::write(ladjun_tessolv_(one_based::view(*n, ia, ja), {}), xadj, adjncy); });
}

void ladj_tessolv_(const int* n, const int*, const int*, const int* ia, const int* ja, const int*, int* xadj,
                   int* adjncy, int*) {
  or_abort([&] { one_based::write(ladj_mod_tessolv_(one_based::view(*n, ia, ja), true), xadj, adjncy); });
}

// Runs a breadth-first search from each node that has no piece yet. The pieces lie one after
// another in queue, and component holds each node's piece, counted from 1, with 0 for not yet
// reached.
void connected_sets_fc_(const int* n, const int* ia, const int* ja, int* component, int* queue, int* count, int* sizes,
                        int* seeds, int* largest, int* largest_size, int* after_largest, int* longest_row, int* flag) {
  const PatternView pattern = one_based::view(*n, ia, ja);
  // On entry count holds the room in sizes and seeds, so it must be read before it becomes the
  // counter.
  const Index capacity = std::exchange(*count, 0);
  *largest = *largest_size = *longest_row = *flag = 0;
  *after_largest = 1;
  std::fill_n(component, *n, 0);

  Index queued = 0;
  const auto reach = [&](Index node) {
    if (component[node] != 0) return;
    component[node] = *count;
    queue[queued++] = node + 1;
  };
  for (Index seed = 0; seed < *n; ++seed) {
    *longest_row = std::max(*longest_row, pattern.length(seed));
    if (component[seed] != 0) continue;
    const Index piece = ++*count, begin = queued;
    reach(seed);
    for (Index head = begin; head < queued; ++head) {
      const Index node = queue[head] - 1;
      for (Index k = pattern.begin(node); k < pattern.end(node); ++k) reach(pattern.column(k));
    }
    const Index size = queued - begin;
    // Pieces beyond the capacity are still counted and labelled, but get no size or seed.
    if (piece <= capacity) sizes[piece - 1] = size, seeds[piece - 1] = seed + 1;
    // A tie keeps the earlier piece. With pieces of 2 and 3 nodes, queued is 5 after the second,
    // so after_largest becomes 6.
    if (size > *largest_size) *largest = piece, *largest_size = size, *after_largest = queued + 1;
  }
}

// Searches from start through positions no later than it, and collects in reach the later
// positions that border them. The caller prepares marks, which is not cleared here, so searches
// that share tags skip what earlier ones marked.
void reachp_tessolv_(const int* start, const int* xadj, const int* adjncy, const int* perm, const int* invp, int* marks,
                     const int* tag, int* queue, const int* reach_tag, int* count, int* reach) {
  Index queued = 0, reached = 0;
  marks[*start - 1] = *tag;
  queue[queued++] = *start;
  for (Index head = 0; head < queued; ++head) {
    // The queue holds positions but the graph is stored by node, so perm leads in and invp leads
    // back.
    const Index node = perm[queue[head] - 1];
    for (Index k = xadj[node - 1]; k < xadj[node]; ++k) {
      const Index position = invp[adjncy[k - 1] - 1];
      const bool later = position > *start;
      const Index mark = later ? *reach_tag : *tag;
      // Marking and testing in one step lets a position enter its list only once. Later positions
      // are never queued, so the search does not pass through them.
      if (std::exchange(marks[position - 1], mark) != mark) (later ? reach[reached++] : queue[queued++]) = position;
    }
  }
  *count = reached;
}
