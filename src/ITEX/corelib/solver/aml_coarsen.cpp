// The splitting of a level into fine and coarse points.
#include <vector>

#include "ITEX/corelib/solver/coarsening.hpp"
#include "sparse/heap.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/aml_coarsen";

enum class Line { row, column };

// The norms start at 0, so a line without negative entries keeps 0, and positive entries never
// count. A row of 4, -1, -2.5 and 0.5 gives 2.5.
VecPtr negative_norms(const smat& A, Line line) {
  TESSOLV_REQUIRE(source, !A.is_complex);
  VecPtr norms = make_zero_vec(line == Line::row ? A.m : A.n);
  for_each_stored(A, [&](Index i, Index j, Index k) {
    double& largest = norms->v[line == Line::row ? i : j];
    largest = std::max(largest, -A.a[k]);
  });
  return norms;
}

}  // namespace

// The point that would serve the most others becomes coarse, and those that depend on it fine. Their other
// neighbours are then the more wanted.
PermPtr mark_coarse_points(const smat& A, double theta) {
  TESSOLV_REQUIRE(source, A.m == A.n);
  log_debug(source, "Ruge-Stueben coarsening (%.2e) ...", theta);
  const Stopwatch watch;
  const PatternView rows = pattern(A);
  // Row i lists the points that i depends on; line i of the transpose lists those that depend on
  // i. Only the pattern is used, so the sources of the entries are dropped.
  const Rearranged columns = tessolv::transposed(rows, Sources::drop);
  PermPtr markers = new_perm(A.m);
  const std::span<Index> marker = elements(*markers);
  std::ranges::fill(marker, AML_UNDECIDED);

  std::vector<double> lengths(A.m);
  for (Index i = 0; i < A.m; ++i) lengths[i] = rows.end(i) - rows.begin(i);
  const Owned<prioq> record = new_prioq(lengths);
  Heap queue(*record);

  // An undecided point is still in the queue, because a popped one is decided at once. Filtering
  // on the marker therefore keeps change and priority away from points that have left.
  const auto for_each_undecided = [&](const PatternView& lines, Index i, auto visit) {
    for (Index k = lines.begin(i); k < lines.end(i); ++k) {
      if (marker[lines.column(k)] == AML_UNDECIDED) visit(lines.column(k));
    }
  };
  while (!queue.empty()) {
    const Index i = queue.pop();
    // Fine points are not taken out of the queue when they are marked. They come up later and are
    // passed over here.
    if (marker[i] == AML_FINE) continue;
    marker[i] = AML_COARSE;
    // A coarse point needs no interpolation, so those it depends on are wanted by one point fewer.
    // In a chain of three points with row lengths 2, 3 and 2, the middle one is popped first, the
    // outer two drop to 1 and then become fine.
    for_each_undecided(rows, i, [&](Index j) { queue.change(j, queue.priority(j) - 1); });
    for_each_undecided(columns.view(), i, [&](Index j) {
      // The marker is set before row j is walked, so that j does not raise its own priority.
      marker[j] = AML_FINE;
      for_each_undecided(rows, j, [&](Index k) { queue.change(k, queue.priority(k) + 1); });
    });
  }
  log_status("Ruge-Stueben coarsening took %f secs.", watch.seconds());
  return markers;
}

Splitting split_by_markers(std::span<const Index> markers, Index block) {
  const Index unknowns = checked_count(std::ssize(markers) * Offset{block});
  Index next_fine = 0;
  // Coarse unknowns are numbered after all fine ones. For the markers fine, coarse, fine and a
  // block of 2, this starts at 4, the order becomes 0 1 4 5 2 3, and 6 - 4 = 2 unknowns are
  // coarse.
  Index next_coarse = block * static_cast<Index>(std::ranges::count(markers, AML_FINE));
  Splitting splitting{new_perm(unknowns), unknowns - next_coarse};
  // If an unknown marker ends the loop below early, the unknowns from there on keep none.
  std::ranges::fill(elements(*splitting.order), none);
  Index* position = splitting.order->p;
  for (const Index marker : markers) {
    if (marker != AML_FINE && marker != AML_COARSE) {
      log_error("Encountered something neither a C- nor a F-point!");
      break;
    }
    // The reference picks the counter to advance, so the unknowns of a point stay adjacent and
    // each group keeps its old order.
    Index& next = marker == AML_FINE ? next_fine : next_coarse;
    for (Index t = 0; t < block; ++t) *position++ = next++;
  }
  return splitting;
}

VecPtr negative_row_norms(const smat& A) { return negative_norms(A, Line::row); }

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

perm* aml_coarsen_rs(const smat* A, double theta) {
  return hand_over([&] { return mark_coarse_points(*A, theta); });
}

perm* aml_get_coarse_set(const perm* markers) {
  return hand_over([&] {
    // The result lists the coarse points themselves in ascending order, unlike the permutations
    // below, which give a new place to each unknown.
    std::vector<Index> coarse;
    for (Index i = 0; i < std::ssize(elements(*markers)); ++i) {
      if (markers->p[i] == AML_COARSE) coarse.push_back(i);
    }
    return new_perm(coarse);
  });
}

perm* aml_get_block_coarsening_permutation(const perm* markers, int* nc, int block_size) {
  return hand_over([&] {
    Splitting splitting = split_by_markers(elements(*markers), std::max(block_size, 1));
    *nc = splitting.coarse;
    return std::move(splitting.order);
  });
}

perm* aml_get_coarsening_permutation(const perm* markers, int* nc) {
  return aml_get_block_coarsening_permutation(markers, nc, 1);
}

vec* neg_row_inf_norms(const smat* A) {
  return hand_over([&] { return negative_row_norms(*A); });
}

vec* neg_col_inf_norms(const smat* A) {
  return hand_over([&] { return negative_norms(*A, Line::column); });
}
