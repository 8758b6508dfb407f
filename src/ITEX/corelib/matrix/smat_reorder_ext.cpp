// The adjacency graph of a matrix, and its nested dissection.
#include <utility>

#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/matrix/smat_reorder.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "base/team.hpp"
#include "ordering/ordering.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat_reorder_ext";

// The largest degree is gathered while the graph is built, and dissect_whole() uses it to detect a
// dense row.
struct Graph : Pattern {
  Index largest_degree = 0;
};

// The stored structure without its diagonal.
Graph graph_of_structure(const smat& A) {
  log_debug(source, "Building adjacency structure ...");
  const Stopwatch watch;
  const PatternView a = pattern(A);
  Graph graph;
  graph.ja.reserve(A.nnz);
  Index without_diagonal = 0;
  for (Index i = 0; i < A.m; ++i) {
    for (Index k = a.begin(i); k < a.end(i); ++k) {
      if (a.column(k) != i) graph.ja.push_back(a.column(k));
    }
    graph.ia.push_back(static_cast<Index>(graph.ja.size()));
    // ia has its leading entry before the first row is added, so row i ends at ia[i + 1].
    const Index degree = graph.ia[i + 1] - graph.ia[i];
    graph.largest_degree = std::max(graph.largest_degree, degree);
    // A row that lost nothing had no diagonal entry. Row 4 with columns 1, 4, 6 has degree 2 but
    // length 3, so it is not counted.
    without_diagonal += degree == a.length(i);
  }
  if (without_diagonal > 0) log_warning("Matrix has %d missing diagonal elements.", without_diagonal);
  log_debug(source, "Building adjacency structure took %f secs.", watch.seconds());
  return graph;
}

// The graph of A + Aᵀ.
Graph graph_of(const smat& A) {
  const SmatPtr structure = structure_of(A);
  // Works on a copy of the structure, so A keeps its own pattern.
  symmetrize_structure(*structure);
  return graph_of_structure(*structure);
}

// Copies the graph into the caller's arrays, making those that are missing.
int hand_out(const Graph& graph, Index room, int** xadj, int** adjncy) {
  // Held by an owner until the second allocation has succeeded. If that one fails, this array is
  // released and neither of the caller's pointers has changed; after it, nothing more is
  // allocated.
  auto starts = new_array<int>(*xadj ? 0 : graph.ia.size());
  if (!*adjncy) *adjncy = allocate<int>(room);
  if (!*xadj) *xadj = starts.release();
  std::ranges::copy(graph.ia, *xadj);
  std::ranges::copy(graph.ja, *adjncy);
  return graph.largest_degree;
}

void check_arguments(const smat& A, const perm* p) {
  log_debug(source, "METIS Nested Dissection reordering ...");
  require(source, "perm != NULL", p);
  TESSOLV_REQUIRE(source, A.m == A.n);
  require(source, "perm->n == A->m", std::cmp_equal(p->n, A.m));
}

void fall_back_to_identity(perm& p) {
  log_error("METIS reordering failed: keeping the given order.");
  set_identity(elements(p));
}

// Runs dissect(), unless there is nothing to order, and returns its subdomains: none where p is left the identity.
template <class Dissect>
std::vector<Range> dissect_into(perm& p, Dissect&& dissect) {
  // Makes p valid before anything can go wrong, and is already the answer for zero or one index.
  set_identity(elements(p));
  if (p.n <= 1) return {};
  try {
    Ordering ordering = dissect();
    std::ranges::copy(ordering.iperm, p.p);
    // A member of a local object is not moved implicitly on return, so std::move avoids a copy.
    return std::move(ordering.ddist);
  } catch (const Failure&) {
    fall_back_to_identity(p);
    return {};
  }
}

void dissect_whole(const smat& A, perm& p) {
  const Graph graph = graph_of(A);
  // Dense means more than a tenth of the columns: for n = 1000, a degree of 101 turns pruning on
  // and 100 does not.
  const bool has_dense_row = graph.largest_degree > 0.1 * A.n;
  const NDOptions options{.prune_factor = has_dense_row ? dense_row_options.prune_factor : 0};
  log_debug(source, "Calling METIS (libtessolv, %.1f*afg) ...", options.prune_factor * 0.1);
  const Stopwatch watch;
  dissect_into(p, [&] { return METIS41TESSOLV_NodeND(graph.view(), options); });
  log_status("METIS reordering took %f secs.", watch.seconds());
}

std::vector<Range> dissect_into_subdomains(const smat& A, perm& p, int wanted) {
  const Graph graph = graph_of(A);
  log_debug(source, "Calling METIS (ddist) ...");
  const Stopwatch watch;
  std::vector<Range> subdomains =
      dissect_into(p, [&] { return METIS_NodeND_tessolv(graph.view(), {.prune_factor = 0}, wanted, default_team()); });
  log_status("METIS (ddist) reordering took %f secs.", watch.seconds());
  return subdomains;
}

}  // namespace

void order_nested_dissection(const smat& A, perm& p) {
  check_arguments(A, &p);
  dissect_whole(A, p);
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// Takes the pattern as stored, so both halves must be present if each edge is to appear at both
// its ends; smat_build_adjacency() symmetrizes first. Either returns the largest degree, or -1 on
// failure. Arrays passed as null are allocated, and A->nnz entries are always room enough because
// the diagonal is dropped.
int smat_build_sym_adjacency(const smat* A, int** xadj, int** adjncy) {
  return or_on_failure(-1, [&] { return hand_out(graph_of_structure(*A), A->nnz, xadj, adjncy); });
}

int smat_build_adjacency(const smat* A, int** xadj, int** adjncy) {
  return or_on_failure(-1, [&] {
    const Graph graph = graph_of(*A);
    return hand_out(graph, graph.ia.back(), xadj, adjncy);
  });
}

void smat_reordering_metis(const smat* A, perm* p) {
  check_arguments(*A, p);
  try {
    dissect_whole(*A, *p);
  } catch (const std::exception&) {
    fall_back_to_identity(*p);
  }
}

// On entry ddist->n is the room in ddist->p, two entries to a subdomain, so 8 asks for 4
// subdomains. On return it is the number of entries written, as pairs of first and last index.
void smat_reordering_metis_ddist(const smat* A, perm* p, perm* ddist) {
  check_arguments(*A, p);
  TESSOLV_REQUIRE(source, ddist != NULL);
  TESSOLV_REQUIRE(source, (ddist->n & 1) == 0);
  std::vector<Range> subdomains;
  try {
    subdomains = dissect_into_subdomains(*A, *p, std::max(1, static_cast<int>(ddist->n / 2)));
  } catch (const std::exception&) {
    fall_back_to_identity(*p);
  }
  // Reset only now, because the requested number of subdomains was read from it above.
  ddist->n = 0;
  const auto append = [&](Range subdomain) {
    ddist->p[ddist->n++] = subdomain.first;
    ddist->p[ddist->n++] = subdomain.last;
  };
  std::ranges::for_each(subdomains, append);
  // Without subdomains, after a failure or for a single index, the whole matrix counts as one. The
  // last index is inclusive: 5 rows give the pair 0, 4.
  if (subdomains.empty() && A->m > 0) append({0, A->m - 1});
}
