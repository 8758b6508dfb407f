// The layer's faces of the two searches for a matching of largest product.
#include <utility>

#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/matrix/smat_match.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/maxmatching";

void check_lengths(const smat& A, const perm& match, const vec& by_row, const vec& by_column) {
  // The length in match is unsigned and A.n is signed; cmp_equal compares them by value, where ==
  // would convert a negative n to a large number. The match must fit exactly, but the vectors may
  // be longer.
  TESSOLV_REQUIRE(source, std::cmp_equal(match.n, A.n));
  TESSOLV_REQUIRE(source, by_row.n >= A.m && by_column.n >= A.n);
}

// `init` is only a flag and is never read through. If it is null the span is empty, meaning that
// no starting values are given.
std::span<const double> starting_duals(const smat& A, const vec& by_column, const void* init) {
  return values(by_column).first(init ? A.n : 0);
}

void warn_about(std::span<const Index> stranded_rows) {
  for (const Index row : stranded_rows) log_warning("Structurally singular matrix (row %d).", row);
}

void hand_out(ScaledMatching found, perm& match, vec& row_logs, vec& column_logs) {
  // Has to run before the copies, so that the caller receives the scaling as the guard leaves it.
  guard_scaling(found);
  std::ranges::copy(found.match, match.p);
  std::ranges::copy(found.row, row_logs.v);
  std::ranges::copy(found.column, column_logs.v);
}

// The fallback result: every index matched to itself, with zero logarithms, that is, scale factors
// of 1.
void hand_out_identity(perm& match, vec& row_logs, vec& column_logs) {
  set_identity(elements(match));
  clear(row_logs);
  clear(column_logs);
}

}  // namespace

void guard_scaling(ScaledMatching& matching) {
  if (matching.drop_extreme_scaling()) log_warning("Large scaling factors from MPS: Don't scale.");
}

// The column logarithms come before the row logarithms here, the reverse of the order in the
// helpers above.
void match_unsymmetric(const smat& A, perm& match, vec& column_logs, vec& row_logs) {
  TESSOLV_REQUIRE(source, A.m == A.n);
  check_lengths(A, match, row_logs, column_logs);
  const SmatPtr B = A.is_complex ? magnitudes(A) : copy_of(A);
  // Works on B, so the caller's matrix keeps its storage form.
  expand_to_full(*B, true);
  // An empty result means that no matching was found, and the identity is handed out instead.
  if (auto found = mps_tessolv(view(*B), false)) return hand_out(std::move(*found), match, row_logs, column_logs);
  hand_out_identity(match, row_logs, column_logs);
}

MaximumMatching match_weights(const smat& G, std::span<const double> column_duals) {
  // The text is spelled out because G is a reference here, while the message speaks of a pointer.
  require(source, "! G->sym", !G.sym);
  TESSOLV_REQUIRE(source, !G.is_complex);
  MaximumMatching found = maximum_matching(view(G), column_duals);
  warn_about(found.stranded);
  return found;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

void smat_unsym_reordering_mps(const smat* A, perm* match, vec* c, vec* r) {
  try {
    match_unsymmetric(*A, *match, *c, *r);
  } catch (const std::exception&) {
    hand_out_identity(*match, *r, *c);
  }
}

// Takes r before c, unlike the routine above.
void smat_unsym_reordering_mps_ps(const smat* A, perm* match, vec* r, vec* c, const void* init) {
  log_debug(source, "Maximum weighted matching...");
  const Stopwatch watch;
  check_lengths(*A, *match, *r, *c);
  or_abort([&] {
    const SmatPtr full = full_copy(*A, true);
    // The starting values are a view of c, the same vector that hand_out overwrites, so the search
    // has to finish first.
    ScaledMatching found = maximum_product_matching(RealView(*full).view(), false, starting_duals(*A, *c, init));
    warn_about(found.stranded);
    hand_out(std::move(found), *match, *r, *c);
  });
  log_status("Maximum matching took %f secs.", watch.seconds());
}

// Hands out u and v as found, without the check for extreme scaling. On entry v may hold starting
// values for the columns.
void smat_maxmatching(const smat* G, perm* match, vec* u, vec* v, const void* init) {
  check_lengths(*G, *match, *u, *v);
  const MaximumMatching found = or_abort([&] { return match_weights(*G, starting_duals(*G, *v, init)); });
  std::ranges::copy(found.match, match->p);
  std::ranges::copy(found.u, u->v);
  std::ranges::copy(found.v, v->v);
}
