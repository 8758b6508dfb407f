// Sparse matrices made from other descriptions, and estimates drawn from the values of one.
#include "ITEX/corelib/matrix/smat_utils.hpp"

#include <array>
#include <cfloat>
#include <vector>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "sparse/saddle_point.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat_utils";

// A pattern that lies wholly on one side of the diagonal is taken as half of a symmetric matrix,
// and a lower one is transposed by swapping the spans, so (2,0) is stored as row 0, column 2. A
// diagonal or empty pattern passes both tests and is marked symmetric too.
SmatPtr from_coordinates(Index n, std::span<const Index> rows, std::span<const Index> columns, const double* re,
                         const double* im, Index base) {
  const auto in_range = [=](Offset index) { return index >= base && index - base < n; };
  TESSOLV_REQUIRE(source, std::ranges::all_of(rows, in_range) && std::ranges::all_of(columns, in_range));
  const bool lower = std::ranges::equal(rows, columns, std::greater_equal());
  const bool upper = std::ranges::equal(rows, columns, std::less_equal());
  if (lower) std::swap(rows, columns);

  Rearranged entries = collect_rows(n, n, Sources::keep, [&](auto add) {
    for (Index k = 0; k < std::ssize(rows); ++k) add(rows[k] - base, columns[k] - base, k);
  });
  sort_rows(entries);

  SmatPtr A = make_smat({n, n, lower || upper, im != nullptr}, entries.entries());
  std::ranges::copy(entries.ia, A->ia);
  std::ranges::copy(entries.ja, A->ja);
  double* part = A->a;
  // Only positions were sorted, so `source` leads each stored entry back to its input value. With
  // `im` the two parts are interleaved, two doubles per entry.
  for (const Index k : entries.source) {
    *part++ = re[k];
    if (im) *part++ = im[k];
  }
  return A;
}

struct MagnitudeRange {
  // The range starts inverted, so the first finite value sets min. A NaN fails both comparisons
  // and changes neither bound.
  double min = DBL_MAX, max = DBL_MIN;

  void include(double value) {
    min = std::min(min, std::abs(value));
    max = std::max(max, std::abs(value));
  }
};

constexpr int HIST_SIZE = 100;

// One more than the buckets, from the largest magnitudes down, that hold half of the entries.
int buckets_needed(const smat& A, MagnitudeRange off_diagonal) {
  std::array<Index, HIST_SIZE> histogram{};
  const double width = off_diagonal.max - off_diagonal.min;
  for_each_stored(A, [&](Index i, Index j, Index k) {
    if (i == j) return;
    // Scaling by 99 rather than 100 keeps the largest magnitude inside the array: in a range of 1
    // to 3, a 2 gives 49.5 and falls in bucket 49, a 3 in bucket 99. Equal magnitudes have width 0
    // and share bucket 0, which avoids 0/0.
    const double bucket = width == 0 ? 0 : (std::abs(A.a[k]) - off_diagonal.min) / width * (HIST_SIZE - 1);
    // A NaN or infinite entry makes the bucket NaN, which fails this test before the cast could
    // turn it into an index.
    TESSOLV_REQUIRE(source, bucket < HIST_SIZE);
    ++histogram[static_cast<int>(bucket)];
  });
  int next = HIST_SIZE - 1;
  // `nnz` counts diagonal entries, which the histogram omits. If they outnumber the rest, every
  // bucket is used up, `next` ends at -1 and the result is 101.
  for (Index held = 0; held < 0.5 * A.nnz && next >= 0;) held += histogram[next--];
  return HIST_SIZE - next;
}

}  // namespace

// The temporary vector lives until the call returns, and as_vec only points into it.
SmatPtr identity_matrix(Index n) { return diagonal_matrix(as_vec(std::vector(checked_count(n), 1.0)), false); }

Index guess_constraint_size(const smat& A) {
  TESSOLV_REQUIRE(source, !A.is_complex);
  const Index size = tessolv::guess_constraint_size(view(A), A.sym != 0);
  log_status("Constraint size:  %d", size);
  return size;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

smat* smat_new_from_coord(int n, int count, const int* rows, const int* cols, const double* re, const double* im,
                          int base) {
  // Checked before the spans are built, since a negative count would convert to a huge unsigned
  // length.
  TESSOLV_REQUIRE(source, n >= 0 && count >= 0);
  return hand_over([&] { return from_coordinates(n, std::span(rows, count), std::span(cols, count), re, im, base); });
}

smat* smat_ident(int n) {
  return hand_over([&] { return identity_matrix(n); });
}

// Overwrites the values and keeps the pattern, then returns the number of rows.
int smat_simplify(smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  constexpr double on_diagonal = 100, off_diagonal = -1;
  for_each_stored(*A, [&](Index i, Index j, Index k) { A->a[k] = i == j ? on_diagonal : off_diagonal; });
  return A->m;
}

int smat_guess_constraint_size(const smat* A) { return itex::guess_constraint_size(*A); }

void smat_profile_matrix(const smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  MagnitudeRange on_diagonal, off_diagonal;
  // This pass must finish first, because buckets_needed scales by the complete off-diagonal range.
  for_each_stored(*A, [&](Index i, Index j, Index k) { (i == j ? on_diagonal : off_diagonal).include(A->a[k]); });
  log_status("max_diag: %e,  min_diag: %e", on_diagonal.max, on_diagonal.min);
  log_status("max_mat:  %e,  min_mat:  %e", off_diagonal.max, off_diagonal.min);
  const int needed = buckets_needed(*A, off_diagonal);
  log_debug(source, "Need %d buckets", needed);
  log_debug(source, "Dropping threshold might be: %e", on_diagonal.max - needed / (off_diagonal.max + HIST_SIZE));
}
