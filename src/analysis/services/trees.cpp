// The exported routines that build, measure and walk a tree.
#include <algorithm>

#include "analysis/elimination_tree.hpp"
#include "analysis/services/one_based.hpp"
#include "sparse/structure.hpp"
#include "tessolv/kernels/analysis.h"

using namespace tessolv;

// Lists the children of each node, then an order that starts with the roots, highest first, and
// goes down level by level, so a parent precedes its children. The parents {2, 3, 0} give the
// order 3, 2, 1 and one root.
void son_tessolv_(const int* n, const int* parent, int* child_start, int* children, int* order, int*, int* roots) {
  or_abort([&] {
    const Pattern sons = collect_rows(*n, *n, Sources::drop, [&](auto add) {
      for (Index node = 0; node < *n; ++node) {
        if (parent[node] != 0) add(parent[node] - 1, node, none);
      }
    });
    one_based::write(sons, child_start, children);

    Index listed = 0;
    for (Index node = *n; node >= 1; --node) {
      if (parent[node - 1] == 0) order[listed++] = node;
    }
    *roots = listed;
    // The order serves as its own queue: listed grows inside the loop until the last node has no
    // children left to add.
    for (Index k = 0; k < listed; ++k) {
      for (const Index son : sons.row(order[k] - 1)) order[listed++] = son + 1;
    }
  });
}

// Renumbers the tree under root in postorder and restates parent by the new positions.
void etst_tessolv_(const int* root, const int* fson, const int* brother, int* new_position, int* parent, int*) {
  or_abort([&] {
    std::vector<Index> order = postorder(fson, brother, *root, 1);
    for (Index position = 0; const Index node : order) new_position[node] = ++position;
    const auto new_parent = [&](Index node) { return parent[node] == 0 ? 0 : new_position[parent[node] - 1]; };
    // Each node in order gives way to its parent's new position. The old parent array is still
    // being read, so it is overwritten only afterwards.
    std::ranges::transform(order, order.begin(), new_parent);
    std::ranges::copy(order, parent);
  });
}

// Counts levels from the leaves, so a lone node has height 1. A parent must have a higher number
// than its children, or its level would be read before it is final.
void treeht_tessolv_(const int* n, const int* parent, int* height, int* level) {
  std::fill_n(level, *n, 1);
  *height = 0;
  for (Index node = 0; node < *n; ++node) {
    *height = std::max(*height, level[node]);
    if (const Index above = parent[node] - 1; above != none) level[above] = std::max(level[above], level[node] + 1);
  }
}

// Lists the leaves first, negated, then each parent once its last child is listed. With sparent
// {3, 3, 0} the schedule is -1, -2, 3.
void sched_tessolv_(const int* nsuper, const int* sparent, int* pnlsch, int* waiting) {
  std::fill_n(waiting, *nsuper, 0);
  Index listed = 0;
  for (Index s = 0; s < *nsuper; ++s) {
    if (sparent[s] != 0) ++waiting[sparent[s] - 1];
    // Children have lower numbers, so the count for s is complete by now, and zero means a leaf.
    if (waiting[s] == 0) pnlsch[listed++] = -(s + 1);
  }
  for (Index k = 0; k < listed; ++k) {
    const Index parent = sparent[std::abs(pnlsch[k]) - 1];
    if (parent != 0 && --waiting[parent - 1] == 0) pnlsch[listed++] = parent;
  }
}

void etee2_tessolv_(const int* n, const int* npart, const int*, const int* ddist, const int* xadj, const int* adjncy,
                    const int* node, const int* label, int* node_label, int* parent, int*) {
  or_abort([&] {
    const PatternView graph = one_based::view(*n, xadj, adjncy);
    // Turns the list of nodes around, so that a neighbour's label can be looked up by its node
    // number.
    for (Index j = 0; j < *n; ++j) node_label[node[j] - 1] = label[j];

    GrowingForest forest(*n);
    const auto add_columns = [&](Index first, Index last) {
      for (Index j = first - 1; j < last; ++j) {
        for (Index k = graph.begin(node[j] - 1); k < graph.end(node[j] - 1); ++k) {
          // Only neighbours with a smaller label are linked, so each edge counts once, from its
          // later end.
          if (const Index other = node_label[graph.column(k)]; other < label[j]) forest.link(other - 1, label[j] - 1);
        }
      }
    };
    for (Offset part = 0; part < *npart; ++part) add_columns(ddist[2 * part], ddist[2 * part + 1]);
    // The columns after the last part follow once all parts are in. With ddist {1, 3, 4, 6} and
    // two parts they begin at 7; with no parts the range is all columns.
    add_columns(*npart > 0 ? ddist[2 * *npart - 1] + 1 : 1, *n);
    one_based::write(std::move(forest).parents(), parent);
  });
}
