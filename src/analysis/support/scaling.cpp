// The exported matchings and scalings.
#include <cmath>

#include "analysis/support/faces.hpp"
#include "sparse/assignment.hpp"
#include "sparse/equilibration.hpp"
#include "sparse/saddle_point.hpp"
#include "tessolv/kernels/matching.h"

using namespace tessolv;
using namespace tessolv::support;

namespace {

constexpr Contract require{"src/mpssym"};

std::span<const double> starting_duals(const AUXLTSLV_smat& matrix, const double* v, int use_v) {
  // Without use_v the span is empty, so the contents of v are not read as starting values.
  return {v, use_v ? matrix.n : 0};
}

}  // namespace

int AUXLTSLV_smat_guess_constraint_size(const AUXLTSLV_smat* A) {
  return guess_constraint_size(view_of(*A), A->sym != 0);
}

AUXLTSLV_smat* AUXLTSLV_smat_copy_log_to_full(const AUXLTSLV_smat* B) {
  // The result is marked unsymmetric with sym 0, whatever B->sym was; B's own flag only steers how
  // its entries are read.
  return made([&] { return copy_of(log_weights(view_of(*B), B->sym).view(), 0); });
}

void AUXLTSLV_smat_maxmatching(const AUXLTSLV_smat* W, AUXLTSLV_perm* match, double* u, double* v, int use_v) {
  // v may be input and output at once, so the matching is finished before anything is copied back.
  // v is written even when use_v is 0 and needs room for the result.
  const Assignment found = or_abort([&] { return maximum_matching(view_of(*W), starting_duals(*W, v, use_v)); });
  std::ranges::copy(found.match, match->p);
  std::ranges::copy(found.u, u);
  std::ranges::copy(found.v, v);
}

void AUXLTSLV_smat_unsym_reordering_mps(const AUXLTSLV_smat* B, AUXLTSLV_perm* match, double* u, double* v, int use_v) {
  ScaledMatching found =
      or_abort([&] { return maximum_product_matching(view_of(*B), B->sym, starting_duals(*B, v, use_v)); });
  // Has to precede the copies below, so that u and v receive the adjusted scaling.
  found.drop_extreme_scaling();
  std::ranges::copy(found.match, match->p);
  std::ranges::copy(found.row, u);
  std::ranges::copy(found.column, v);
}

void AUXLTSLV_smat_equilibrate_ts(const AUXLTSLV_smat* A, double* d) {
  // Every row must hold its diagonal entry; a row without one stops the routine here.
  require(AUXLTSLV_smat_check_diagonal(A), "A->ja[j] == i");
  or_abort([&] { std::ranges::copy(equilibrate_by_partners(view_of(*A)).factors, d); });
}

// Walks breadth first from column start. Each visited column is multiplied by step, and each row
// whose scaled entry then exceeds 1 is divided by it, after which the walk goes on to that row's
// partner column. With alpha = 0.25, step is 2: columns double, rows halve, and the product for a
// matched pair is unchanged.
void adapt_symscaling_smaller(int m, int n, int start, double alpha, double* r, double* c, const AUXLTSLV_perm* pairing,
                              const AUXLTSLV_smat* BT) {
  const double step = std::sqrt(1 / alpha);
  const CsrView<double> columns = view_of(*BT);
  or_abort([&] {
    std::vector<bool> reached(m);
    std::vector<Index> queue{start};
    // Walks by index because the queue grows inside the loop, which could invalidate iterators.
    for (std::size_t next = 0; next < queue.size(); ++next) {
      const Index j = queue[next];
      c[j] *= step;
      for (Index k = columns.begin(j); k < columns.end(j); ++k) {
        const Index i = columns.column(k);
        // The flag keeps a row from being divided twice.
        if (reached[i] || !(std::abs(columns.a[k] * r[i] * c[j]) > 1)) continue;
        reached[i] = true;
        r[i] /= step;
        // A row paired with itself has no partner column, so the path ends there. Rows sit behind
        // the n columns in the pairing.
        if (pairing->p[n + i] != n + i) queue.push_back(pairing->p[n + i]);
      }
    }
  });
}

// Mirror image of the routine above, walking the rows of B: with alpha = 4, columns are halved and
// rows doubled. Here the columns carry the flags and the queue holds rows.
void AUXLTSLV_adapt_symscaling_greater(int, int n, int start, double alpha, double* r, double* c,
                                       const AUXLTSLV_perm* pairing, const AUXLTSLV_smat*, const AUXLTSLV_smat* B) {
  const double root = std::sqrt(alpha), step = 1 / root;
  const CsrView<double> rows = view_of(*B);
  or_abort([&] {
    std::vector<bool> scaled(n);
    std::vector<Index> queue;
    const auto scale_column = [&](Index j) {
      c[j] *= step;
      scaled[j] = true;
      // Subtracting n turns a position in the pairing back into a row number.
      if (pairing->p[j] != j) queue.push_back(pairing->p[j] - n);
    };
    scale_column(start);
    for (std::size_t next = 0; next < queue.size(); ++next) {
      const Index i = queue[next];
      r[i] *= root;
      for (Index k = rows.begin(i); k < rows.end(i); ++k) {
        const Index j = rows.column(k);
        // r[i] has already been enlarged, so the test sees the new scaling. A column that now
        // exceeds 1 is shrunk and brings its own partner row into the queue.
        if (!scaled[j] && std::abs(rows.a[k] * r[i] * c[j]) > 1) scale_column(j);
      }
    }
  });
}
