// The estimators for callers who run a factorization of their own.
#include "ITEX/corelib/precon/condest.hpp"

#include <cstdio>

#include "ITEX/corelib/matrix/smat.hpp"
#include "sparse/permutation.hpp"
#include "tessolv/itex/condest.h"

// Indexed by the strategy number that the estimators turn into a GrowthRule, so the order must
// stay that of the enumerators: three rules by sums, then three by votes.
const char* const itex_condest_strat_names[6] = {"max change 1", "max change 2", "max change 3",
                                                 "Invgrowth 1",  "Invgrowth 2",  "Invgrowth 3"};

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/condest";

// A Complex covers two consecutive doubles, so any index or offset applied after the cast counts
// entries of T, not doubles.
template <class T>
const T* as(const double* array) {
  return reinterpret_cast<const T*>(array);
}
template <class T>
T* as(double* array) {
  return reinterpret_cast<T*>(array);
}

// One or two dense columns, at the listed rows beyond `pivot`.
template <class... T>
auto listed(const int* idx, int count, Index pivot, const T*... columns) {
  return [=](auto visit) {
    // The dense columns are read at the row number, not at the position in the list: idx = {4, 7}
    // reads columns[4] and columns[7]. The list need not be sorted, since each row is compared
    // with the pivot on its own. Only pointers are captured, so the arrays must outlive the
    // callable.
    for (const Index i : std::span(idx, count)) {
      if (i > pivot) visit(i, columns[i]...);
    }
  };
}

// Takes the entries stored under k in L as column k. Unlike in listed, the values lie at the
// storage position p and not at the row number.
auto stored(const smat& L, Index k, Index pivot) {
  return [k, pivot, l = view(L)](auto visit) {
    for (Index p = l.begin(k); p < l.end(k); ++p) {
      if (l.column(p) > pivot) visit(l.column(p), l.a[p]);
    }
  };
}

template <class Column>
double first_step(Column&& column, vec& x) {
  clear(x);
  // Assigning is enough, because x has just been cleared and the first unknown is taken as 1.
  column([&](Index i, double l) { x.v[i] = l; });
  return 1;
}

// A step that adds magnitudes to x, and so bounds the sums from above.
template <class Column>
double pessimistic_step(Column&& column, vec& x, Index k) {
  // The sign is chosen with the true signed sums, although the update then adds magnitudes.
  const double xk = x.v[k], step = greedy_step(column, 1, xk, x.v);
  column([&](Index i, double l) { x.v[i] += std::abs(step * l); });
  // This is the larger candidate magnitude even if the step took the other sign: xk = 0.5 offers
  // 0.5 and −1.5 and returns 1.5.
  return larger_candidate(xk);
}

// x += step·column, and the counters of its rows change by `change`.
template <class Column>
void update(Column&& column, double step, double* x, int* counters, int change) {
  commit(column, step, x);
  column([&](Index i, double) { counters[i] += change; });
}

// Column 0 starts a new estimate, so the columns must be passed in order from 0; at later ones x
// and the counters carry the state.
void restart_at(Index k, vec& x, ::perm& counters) {
  if (k != 0) return;
  clear(x);
  std::ranges::fill(elements(counters), 0);
}

// A real division by zero only spoils the estimate.
template <class T>
void require_divisor(T divisor, const char* condition, const char* routine = __builtin_FUNCTION()) {
  if (is_complex<T> && divisor == 0.0) abort_on_broken_contract(condition, source, __LINE__, routine);
}

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

double condest_L(const smat* L) {
  return or_abort([&] {
    // Neither vector needs zeroing: the step for k = 0 clears x, and the loop fills est before its
    // maximum is taken.
    const VecPtr x = make_vec(L->m), est = make_vec(L->m);
    for (Index k = 0; k < L->m; ++k) std::printf("%e\n", condest_L_k(L, est.get(), x.get(), k));
    return max_magnitude(values(*est)) * smat_inf_norm(L);
  });
}

double condest_L_simple(const smat* L) {
  return or_abort([&] {
    // No first_step runs here, so x has to start at zero.
    const VecPtr x = make_zero_vec(L->m);
    double largest = 0;
    for (Index k = 0; k < L->m; ++k) {
      // Takes the larger of the two candidates with its sign; a tie goes to the negative one, so
      // x[0] = 0 gives y = −1.
      const double xk = x->v[k], y = std::abs(1 - xk) > std::abs(1 + xk) ? 1 - xk : -1 - xk;
      // Without a pivot limit the entry at k may be visited too, but x[k] has been read by then
      // and is not needed again.
      commit(stored(*L, k, none), y, x->v);
      largest = std::max(largest, std::abs(y));
    }
    return largest * smat_inf_norm(L);
  });
}

double condest_L_k(const smat* L, vec* est, vec* x, int k) {
  return est->v[k] = k == 0 ? first_step(stored(*L, k, none), *x) : pessimistic_step(stored(*L, k, k), *x, k);
}

double condest_U_k_indexed(const int* idx, const double* val, int count, double scale, vec* est, vec* x, int k) {
  const auto column = [&](auto visit) {
    // The scale is applied as the entries are visited, so val itself stays unscaled.
    listed(idx, count, k == 0 ? none : k, val)([&](Index i, double u) { visit(i, scale * u); });
  };
  return est->v[k] = k == 0 ? first_step(column, *x) : pessimistic_step(column, *x, k);
}

double condest_L_k_indexed(const int* idx, const double* val, int count, vec* x, struct perm* cnt, int k,
                           double* chosen) {
  if (k == 0) {
    // The counters start at 1, and each later column adds 1 at the rows that it reaches beyond its
    // pivot.
    std::ranges::fill(elements(*cnt), 1);
    return first_step(listed(idx, count, none, val), *x);
  }
  const auto column = listed(idx, count, k, val);
  const double step = greedy_step(column, 1, x->v[k], x->v);
  // For column 0 nothing is written here, as the function has returned already.
  if (chosen) *chosen = step;
  update(column, step, x->v, cnt->p, 1);
  // x[k] still holds its value from before the update, because the column skips rows up to k.
  return larger_candidate(x->v[k]);
}

// Needs the same list, values and k as the step it takes back, along with the step stored in
// chosen.
void condest_L_k_indexed_undo(const int* idx, const double* val, int count, vec* x, struct perm* cnt, int k,
                              double chosen) {
  update(listed(idx, count, k, val), -chosen, x->v, cnt->p, -1);
}

double condest_L_k_delayed(const int* idx, const double* col, int count, vec* x, struct perm* cnt, int k, double* y,
                           int offset) {
  restart_at(k, *x, *cnt);
  const double diag_recip = 1 / col[k];
  TESSOLV_REQUIRE(source, diag_recip != 0.0);
  const auto column = listed(idx, count, k, col);
  // Row numbers in idx and col are local, and the offset maps them to their places in x and in the
  // counters.
  double* const sums = x->v + offset;
  // The column is not yet divided by its pivot, so the step is. With pivot 4 and sum 0.5 the
  // candidates are 0.125 and −0.375, and y is 0.5 or −1.5.
  const double step = greedy_step(column, col[k], sums[k], sums);
  if (y) *y = col[k] * step;
  update(column, step, sums, cnt->p + offset, 1);
  return larger_candidate(sums[k]);
}

void condest_L_k_delayed_undo(const int* idx, const double* col, int count, vec* x, struct perm* cnt, int k, double y,
                              int offset) {
  const double diag = col[k];
  TESSOLV_REQUIRE(source, diag != 0.0);
  // Dividing y by the pivot recovers the step, as −1.5 / 4 = −0.375.
  update(listed(idx, count, k, col), -y / diag, x->v + offset, cnt->p + offset, -1);
}

// Only estimates: apart from the restart at k = 0, x and the counters stay unchanged. The caller
// can compare the bound with its limit and then pass y to cond_Lk11_delayed_commit.
double cond_Lk11_delayed_est(const int* idx, const double* col, int count, int strategy, vec* x, struct perm* cnt,
                             int k, double* y, int offset, double* g, double threshold, int is_complex) {
  restart_at(k, *x, *cnt);
  return with_scalar(is_complex, [&]<class T>(T) {
    const T *a = as<T>(col), *sums = as<T>(x->v) + offset;
    require_divisor(a[k], "IM(c_diag) != 0");
    const auto estimate =
        estimate_single(listed(idx, count, k, a), a[k], sums[k], sums, GrowthRule{strategy}, threshold);
    if (y) *as<T>(y) = estimate.step;
    // The caller's g keeps its old value if the rule gives no growth, as when bounded_vote finds
    // its bound above the threshold. The step written to y is then zero.
    if (estimate.growth != not_estimated) *g = estimate.growth;
    return estimate.bound;
  });
}

void cond_Lk11_delayed_commit(const int* idx, const double* col, int count, vec* x, struct perm*, int k,
                              const double* y, int offset, int is_complex) {
  with_scalar(is_complex,
              [&]<class T>(T) { commit(listed(idx, count, k, as<T>(col)), *as<T>(y), as<T>(x->v) + offset); });
}

double cond_Lk22_delayed_est(const int* idx, const double* col1, const double* col2, int count, int strategy, vec* x,
                             struct perm* cnt, int k, double* y1, double* y2, int offset, double* g1, double* g2,
                             double threshold, int is_complex) {
  restart_at(k, *x, *cnt);
  return with_scalar(is_complex, [&]<class T>(T) {
    const T *a1 = as<T>(col1), *a2 = as<T>(col2), *sums = as<T>(x->v) + offset;
    // The block is symmetric, so a2[k] is not read.
    const PivotBlock<T> pivot{a1[k], a1[k + 1], a2[k + 1]};
    require_divisor(pivot.d21, "IM(c_d21) != 0");
    require_divisor(pivot.scaled_determinant(), "IM(val) != 0");
    // Starting beyond k + 1 leaves out both rows of the pivot, whose sums are passed separately.
    const auto estimate = estimate_pair(listed(idx, count, k + 1, a1, a2), pivot, {sums[k], sums[k + 1]}, sums,
                                        GrowthRule{strategy}, threshold);
    // y1 decides for both outputs, so y2 must be valid whenever y1 is given.
    if (y1) *as<T>(y1) = estimate.step[0], *as<T>(y2) = estimate.step[1];
    if (estimate.growth[0] != not_estimated) *g1 = estimate.growth[0], *g2 = estimate.growth[1];
    return estimate.bound;
  });
}

void cond_Lk22_delayed_commit(const int* idx, const double* col1, const double* col2, int count, vec* x, struct perm*,
                              int k, const double* y1, const double* y2, int offset, int is_complex) {
  with_scalar(is_complex, [&]<class T>(T) {
    commit(listed(idx, count, k + 1, as<T>(col1), as<T>(col2)), std::array{*as<T>(y1), *as<T>(y2)},
           as<T>(x->v) + offset);
  });
}

// These take the place of an estimate and its commit where none is wanted: the bound is 0 and no
// state changes.
double cond_Lk11_skipped_est() { return 0; }
double cond_Lk22_skipped_est() { return 0; }
void cond_Lk11_skipped_commit() {}
void cond_Lk22_skipped_commit() {}
