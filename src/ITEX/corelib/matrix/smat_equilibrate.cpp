// Symmetric scalings that bring the largest entries of a matrix to magnitude 1.
#include <utility>

#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/matrix/smat_match.hpp"
#include "sparse/equilibration.hpp"
#include "sparse/structure.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat_symmatch";

void expect_symmetric(const smat& A) {
  if (!A.sym) log_warning("Use only for really symmetric matrices.");
}

// Gives each row, from the last, the least dual that its upper part allows, and at least 0 if it has no diagonal.
// False if some row has no upper part.
bool sweep_rows(CsrView<double> w, std::span<double> u) {
  bool complete = true;
  for (Index i = w.rows - 1; i >= 0; --i) {
    Index k = w.begin(i);
    while (k < w.end(i) && w.column(k) < i) ++k;
    complete &= k < w.end(i);
    u[i] = k < w.end(i) && w.column(k) == i ? w.a[k++] / 2 : 0;
    for (; k < w.end(i); ++k) u[i] = std::max(u[i], w.a[k] - u[w.column(k)]);
  }
  return complete;
}

// Raises the duals that are 0 as far as their columns demand. Returns how many stay 0.
Index sweep_columns(CsrView<double> w, std::span<double> u) {
  const Rearranged above = strict_upper_transposed(w, Sources::keep);
  for (Index i = 0; i < w.rows; ++i) {
    if (u[i] != 0) continue;
    for (Index k = above.ia[i]; k < above.ia[i + 1]; ++k) u[i] = std::max(u[i], w.a[above.source[k]] - u[above.ja[k]]);
  }
  return static_cast<Index>(std::ranges::count(u.first(w.rows), 0.0));
}

// From the last index on, pairs each with its partner if both are still single.
void pair_partners(std::span<const Index> partners, std::span<Index> pairing) {
  const auto n = static_cast<Index>(partners.size());
  set_identity(pairing);
  Index pairs = 0;
  for (Index i = n - 1; i >= 0; --i) {
    const Index j = partners[i];
    if (j == i || pairing[i] != i || pairing[j] != j) continue;
    std::swap(pairing[i], pairing[j]);
    ++pairs;
  }
  log_status("Cycles (len 1: %d) (len 2: %d).", n - 2 * pairs, pairs);
}

}  // namespace

void symmetric_duals(const smat& W, std::span<double> u) {
  TESSOLV_REQUIRE(source, !W.is_complex);
  TESSOLV_REQUIRE(source, W.m == W.n && std::ssize(u) >= W.m);
  if (sweep_rows(view(W), u)) return;
  if (const Index zero_rows = sweep_columns(view(W), u)) log_warning("%d zero rows.", zero_rows);
}

VecPtr equilibrate(const smat& A) {
  const SmatPtr weights = log_magnitudes(A);
  VecPtr d = make_vec(A.m);
  log_status("Equilibration of symmetric matrix.");
  expect_symmetric(A);
  symmetric_duals(*weights, values(*d));
  for (double& entry : values(*d)) entry = std::exp(-entry);
  return d;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

vec* smat_equilibrate(const smat* A) {
  return hand_over([&] { return equilibrate(*A); });
}

void smat_sym_dual(const smat* W, vec* u) {
  or_abort([&] { symmetric_duals(*W, values(*u)); });
}

vec* smat_equilibrate_ts(const smat* A, perm* pairing) {
  TESSOLV_REQUIRE(source, A->m == A->n && (!pairing || std::cmp_equal(pairing->n, A->m)));
  log_status("Equilibration of symmetric matrix ...");
  const Stopwatch watch;
  expect_symmetric(*A);
  for (Index i = 0; i < A->m; ++i) require(source, "A->ja[j] == i", find_entry(pattern(*A), i, i) != none);
  return hand_over([&] {
    const Equilibration found = equilibrate_by_partners(RealView(*A).view());
    for (const Index row : found.null_rows) log_error("matrix has null row (%d).", row);
    if (pairing) pair_partners(found.partners, elements(*pairing));
    log_status("Equilibration took %f secs.", watch.seconds());
    return copy_of(as_vec(found.factors));
  });
}

void symequil(double** rows, int n, double* d) {
  const auto divide_index = [&](int i) {  // the diagonal is in both the row and the column
    for (int j = 1; j <= i; ++j) rows[i][j] /= d[i];
    for (int k = i; k < n; ++k) rows[k][i] /= d[i];
  };
  for (int i = 1; i < n; ++i) {
    d[i] = std::max(std::sqrt(std::abs(rows[i][i])), max_magnitude(std::span(rows[i] + 1, i - 1)));
    if (d[i] != 0) divide_index(i);
  }
  for (int i = 1; i < n; ++i) {
    if (d[i] != 0) continue;
    for (int k = i + 1; k < n; ++k) d[i] = std::max(d[i], std::abs(rows[k][i]));
    if (d[i] == 0) {
      log_warning("matrix has a null row");
      d[i] = 1;
    }
    divide_index(i);
  }
}
