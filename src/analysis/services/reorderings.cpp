// The exported routines that change an order: Liu's rotations, which lower the elimination tree and add no fill, and
// the grouping by subtree. Positions count from 1 here, as the caller's do.
#include <algorithm>

#include "analysis/elimination_tree.hpp"
#include "analysis/partition.hpp"
#include "analysis/services/one_based.hpp"
#include "base/failure.hpp"
#include "tessolv/kernels/analysis.h"

using namespace tessolv;

namespace {

// A graph and an order of it, in the caller's form.
struct CallersOrder {
  Index n;
  const Index *xadj, *adjncy;
  Index *perm, *invp;

  OrderedGraph graph() const {
    return {one_based::view(n, xadj, adjncy), one_based::read(perm, n), one_based::read(invp, n)};
  }
  void write_tree(Index* parent) const { one_based::write(etep_tessolv_(graph()), parent); }
};

// The lowest leaf among the deepest, and its ancestors.
std::vector<Index> longest_path(Index n, const Index* parent) {
  std::vector<Index> depth(Offset{n} + 1, 0), path;
  for (Index j = n; j >= 1; --j) depth[j] = depth[parent[j - 1]] + 1;
  const auto leaf = static_cast<Index>(std::ranges::max_element(depth) - depth.begin());
  for (Index j = leaf; j != 0; j = parent[j - 1]) path.push_back(j);
  return path;
}

// Keeps the rotation at `node` only if the tree then has fewer levels than `height`.
bool try_rotation(const CallersOrder& order, const Index* parent, Index node, Index height) {
  const Index n = order.n;
  std::vector<Index> perm(order.perm, order.perm + n), invp(order.invp, order.invp + n), tree(n), work(n);
  etrotn_tessolv_(&n, order.xadj, order.adjncy, perm.data(), invp.data(), parent, &node, tree.data(), work.data());
  CallersOrder{n, order.xadj, order.adjncy, perm.data(), invp.data()}.write_tree(tree.data());

  Index new_height = 0;
  treeht_tessolv_(&n, tree.data(), &new_height, work.data());
  if (new_height >= height) return false;
  std::ranges::copy(perm, order.perm);
  std::ranges::copy(invp, order.invp);
  return true;
}

bool rotate_if_it_pays(const CallersOrder& order, const Index* parent, Index* colcnt) {
  EliminationTree tree{one_based::read(parent, order.n)};
  tree.children = betee_tessolv_(tree.parent);
  std::ranges::copy(lnnt_tessolv_(order.graph(), tree), colcnt);

  const std::vector<Index> path = longest_path(order.n, parent);
  const auto height = static_cast<Index>(path.size());
  for (Index below = 0; below < height; ++below) {
    // The rows of its column stay above a node, whose subtree stays as it is.
    const Index node = path[below], least_height = below + colcnt[node - 1];
    if (least_height < height && try_rotation(order, parent, node, height)) return true;
  }
  return false;
}

}  // namespace

void invinv_tessolv_(const int* n, int* invp, const int* new_position, int* perm) {
  for (Index node = 0; node < *n; ++node) invp[node] = new_position[invp[node] - 1];
  for (Index node = 0; node < *n; ++node) perm[invp[node] - 1] = node + 1;
}

void etrotn_tessolv_(const int* n, const int* xadj, const int* adjncy, int* perm, int* invp, const int* parent,
                     const int* node, int* list, int* marks) {
  or_abort([&] {
    // Each search goes on from the last, whose subtree it contains, so together they read the graph once.
    constexpr Index searched = 1, collected = 2;
    std::vector<Index> queue(*n), new_position(*n, 0);
    std::fill_n(marks, *n, 0);
    Index ancestors = 0;
    for (Index j = *node, found = 0; parent[j - 1] != 0; j = parent[j - 1], ancestors += found) {
      reachp_tessolv_(&j, xadj, adjncy, perm, invp, marks, &searched, queue.data(), &collected, &found,
                      list + ancestors);
    }
    for (Index k = 0; k < ancestors; ++k) new_position[list[k] - 1] = *n - k;
    for (Index next = 0; Index & position : new_position) {
      if (position == 0) position = ++next;
    }
    invinv_tessolv_(n, invp, new_position.data(), perm);
  });
}

void petrot_tessolv_(const int* n, const int*, const int* xadj, const int* adjncy, int* perm, int* invp,
                     const int* parent, int* colcnt) {
  or_abort([&] { rotate_if_it_pays({*n, xadj, adjncy, perm, invp}, parent, colcnt); });
}

void genhtd_tessolv_(const int* n, const int*, const int* xadj, const int* adjncy, int* perm, int* invp, int* parent) {
  or_abort([&] {
    const CallersOrder order{*n, xadj, adjncy, perm, invp};
    std::vector<Index> colcnt(*n);
    do {
      order.write_tree(parent);
    } while (rotate_if_it_pays(order, parent, colcnt.data()));
  });
}

void prtee_tessolv_(const int* n, const int* npart, const int* length, int* pairs, int* list, const int* order,
                    int* source, int* group) {
  or_abort([&] {
    std::fill_n(group, *n, *npart);
    for (Index part = 0; part < *npart; ++part) {
      for (Index k = pairs[Offset{2} * part]; k <= pairs[Offset{2} * part + 1]; ++k) group[list[k - 1] - 1] = part;
    }
    const std::vector<Index> nodes = one_based::read(order, *n);
    std::vector<Index> groups_in_order(*n);
    std::ranges::transform(nodes, groups_in_order.begin(), [&](Index node) { return group[node]; });

    std::vector<Range> ranges(*npart + (*length >= 2 * *npart + 2));
    one_based::write(regroup(groups_in_order, ranges), source);
    for (Index k = 0; k < *n; ++k) list[k] = nodes[source[k] - 1] + 1;
    for (const Range range : ranges) *pairs++ = range.first + 1, *pairs++ = range.last + 1;
  });
}
