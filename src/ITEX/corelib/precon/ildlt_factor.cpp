/*
 * Solves with a finished L·D·Lᵀ factor and takes it apart into ordinary matrices. A solve loads
 * the right-hand side into a work vector of the record, in the factor's order, sweeps forward and
 * backward there, and unloads the result. Since those work vectors are shared, solves on one
 * record must not overlap. `split_fine_factor` serves factors that end in a Schur complement: it
 * copies out that complement and the coupling to it, and then shrinks the record to the pivots
 * before them.
 */
#include "ITEX/corelib/precon/ildlt_factor.hpp"

#include <utility>

#include "ITEX/corelib/matrix/contract.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/permutation.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/precon_ildlt_stpiv";

// Row j of L holds column j of the factor, without the unit diagonal. For a pair, the first row
// holds the multipliers of both columns in alternation and the second is empty, so `block` must be
// given the first column.
template <class T>
struct FactorView : SmatView<T> {
  const T *d, *d_offdiag;
  const bitvec& pairs;

  explicit FactorView(const ildlt_info& info)
      : SmatView<T>(view<T>(*info.L)),
        d(values<T>(*info.D).data()),
        d_offdiag(values<T>(*info.D_offdiag).data()),
        pairs(*info.is_pivot22) {}

  // The order of the pivot that has column j.
  Index width(Index j) const { return is_set(pairs, j) ? 2 : 1; }
  PivotBlock<T> block(Index j) const { return {d[j], d_offdiag[j], d[j + 1]}; }
};

// When the sweep reaches column j, all earlier columns have been subtracted and y[j] is final. The
// columns of a pair do not update each other, as their coupling is in D. With y1 = 1, y2 = 2 and
// multipliers 0.5 and 0.25, a row loses 0.5 + 0.5 = 1.
template <class T>
void forward(const FactorView<T> l, T* y) {
  for (Index j = 0; j < l.rows; ++j) {
    const Index begin = l.ia[j], end = l.ia[j + 1];
    const T y1 = y[j];
    if (l.width(j) == 1) {
      for (Index p = begin; p < end; ++p) y[l.ja[p]] -= l.a[p] * y1;
    } else {
      const T y2 = y[++j];
      for (Index p = begin; p < end; p += 2) y[l.ja[p]] -= l.a[p] * y1 + l.a[p + 1] * y2;
    }
  }
}

enum class Pivots : bool { leave, divide };

// Each unknown depends only on later ones, which are final by then. Dividing by D in the same pass
// works because y[j] still holds the forward result when its column is reached. A pair is entered
// at its second column, hence the step back to the first.
template <Pivots pivots, class T>
void backward(const FactorView<T> l, T* y) {
  for (Index j = l.rows; j-- > 0;) {
    if (l.width(j) == 1) {
      // From the far end, so that the unknowns found last are needed last.
      T y1 = pivots == Pivots::divide ? divide(y[j], l.d[j]) : y[j];
      for (Index p = l.ia[j + 1], begin = l.ia[j]; p-- > begin;) y1 -= l.a[p] * y[l.ja[p]];
      y[j] = y1;
    } else {
      --j;
      auto [y1, y2] =
          pivots == Pivots::divide ? BlockInverse(l.block(j)).times(y[j], y[j + 1]) : std::array{y[j], y[j + 1]};
      for (Index p = l.ia[j], end = l.ia[j + 1]; p < end; p += 2) {
        y1 -= l.a[p] * y[l.ja[p]];
        y2 -= l.a[p + 1] * y[l.ja[p]];
      }
      y[j] = y1;
      y[j + 1] = y2;
    }
  }
}

template <Pivots pivots>
void backward(const ildlt_info& info, vec& y) {
  with_scalar(y.is_complex, [&]<class T>(T) { backward<pivots>(FactorView<T>(info), values<T>(y).data()); });
}

// The preconditions of the solves that start with a forward sweep, and of those that end with a backward one.
void require_forward_lengths(const smat& L, const vec& y, const vec& b) {
  require(source, "L->m == y->n", L.m == y.n);
  require(source, "L->n == b->n", L.n == b.n);
}

void require_backward_lengths(const smat& L, const vec& x, const vec& y) {
  require(source, "L->m == x_out->n", L.m == x.n);
  require(source, "L->n == y->n", L.n == y.n);
}

// work := P·b
void load(vec& work, const vec& b, const ::perm* p) {
  TESSOLV_REQUIRE(source, same_shape(work, b) && (!p || std::cmp_equal(p->n, b.n)));
  if (!p) return assign(work, b);
  with_scalar(b.is_complex, [&]<class T>(T) { scatter(elements(*p), values<T>(b), values<T>(work)); });
}

// x := Pᵀ·work
vec* unload(vec& x, const vec& work, const ::perm* p) {
  TESSOLV_REQUIRE(source, same_shape(work, x) && (!p || std::cmp_equal(p->n, x.n)));
  if (!p) return assign(x, work), &x;
  with_scalar(x.is_complex, [&]<class T>(T) { gather(elements(*p), values<T>(work), values<T>(x)); });
  return &x;
}

// Builds one row for each column j of the factor: start(j), then visit(i, lᵢⱼ) for each entry.
template <class T, class Start, class Visit>
SmatPtr rows_from_columns(const FactorView<T> l, Index columns, SmatBuilder<T>& result, Start&& start, Visit&& visit) {
  for (Index j = 0; j < columns; j += l.width(j)) {
    // Both rows of a pair walk the same slots: if these are 10 to 13, the first row takes the
    // values 10 and 12, the second 11 and 13, and both read their indices at 10 and 12. The
    // placeholders are thus never read as indices.
    for (Index member = 0; member < l.width(j); ++member) {
      start(j + member);
      for (Index p = l.begin(j); p < l.end(j); p += l.width(j)) visit(l.ja[p], l.a[p + member]);
      result.end_row();
    }
  }
  return result.finish_quietly();
}

// Has a row for each pivot column and a column for each row of the Schur complement: with fine =
// 6, a multiplier in row 8 goes to column 2, and one in row 4 is left out.
SmatPtr coupling_block(const ildlt_info& info, Index fine) {
  return with_scalar(info.is_complex, [&]<class T>(T) {
    SmatBuilder<T> V({fine, info.L->n - fine}, info.L->ia[fine]);
    return rows_from_columns(
        FactorView<T>(info), fine, V, [](Index) {},
        [&](Index i, T l) {
          if (i >= fine) V.add(i - fine, l);
        });
  });
}

void trim_quietly(smat& A, Index entries) {
  const ScopedLogLevel quiet(silent_level);
  resize_entries(A, entries);
}

}  // namespace

// An owned permutation is freed and nulled before the reset, so the reset cannot carry a dangling
// pointer over. A borrowed one survives, together with the compensation target and the scalar
// type.
void discard_factor(ildlt_info& info) noexcept {
  if (info.L) smat_free(info.L);
  for (vec* part : {info.D, info.D_offdiag, info.work_x, info.work_y}) vec_release(part);
  free_record(info.is_pivot22);
  if (info.owns_perm) free_record(std::exchange(info.perm, nullptr));
  info = {.perm = info.perm, .compens_target = info.compens_target, .is_complex = info.is_complex};
}

// Accepts null. The record itself goes to std::free, so it must have been allocated with malloc or
// its kin.
void free_factor(ildlt_info* info) noexcept {
  if (info) discard_factor(*info);
  std::free(info);
}

void LdltFactor::apply(vec& result, const vec& b) {
  ildlt_info* const info = this;
  const vec* const x = &b;
  TESSOLV_REQUIRE(source, info->L != NULL);
  TESSOLV_REQUIRE(source, info->L->m == x->n);
  solve_ldlt(*info, result, b, perm);
}

std::span<const Index> order_of(const ildlt_info& info) {
  return info.perm ? elements(*info.perm) : std::span<Index>();
}

void sweep_forward(const ildlt_info& info, vec& y) {
  with_scalar(y.is_complex, [&]<class T>(T) { forward(FactorView<T>(info), values<T>(y).data()); });
}

void sweep_backward(const ildlt_info& info, vec& y) { backward<Pivots::divide>(info, y); }

// The result stays in the factor's order. b is copied to the work vector before y is written, so
// both may be the same vector.
void solve_lower(ildlt_info& info, vec& y, const vec& b, const ::perm* p) {
  require_forward_lengths(*info.L, y, b);
  load(*info.work_y, b, p);
  sweep_forward(info, *info.work_y);
  unload(y, *info.work_y, nullptr);
}

// Leaves D out: a caller who splits the solve must apply the inverse of D between the two halves.
vec* solve_lower_transposed(ildlt_info& info, vec& x, const vec& y, const ::perm* p) {
  require_backward_lengths(*info.L, x, y);
  load(*info.work_x, y, nullptr);
  backward<Pivots::leave>(info, *info.work_x);
  return unload(x, *info.work_x, p);
}

// Both length checks come before the work vector is touched. x is written only at the end and may
// be b itself.
vec* solve_ldlt(ildlt_info& info, vec& x, const vec& b, const ::perm* p) {
  require_forward_lengths(*info.L, *info.work_y, b);
  require_backward_lengths(*info.L, x, *info.work_y);
  load(*info.work_y, b, p);
  sweep_forward(info, *info.work_y);
  sweep_backward(info, *info.work_y);
  return unload(x, *info.work_y, p);
}

// Only the upper triangle is built: a pair at j gives row j the entries d11 and d21, and row j + 1
// only d22. No row exceeds two entries, which the reserved room reflects.
SmatPtr block_diagonal(const ildlt_info& info) {
  TESSOLV_REQUIRE(source, info.L != NULL);
  return with_scalar(info.is_complex, [&]<class T>(T) {
    const FactorView<T> l(info);
    SmatBuilder<T> D({l.rows, l.rows, true}, 2 * Offset{l.rows});
    for (Index j = 0; j < l.rows; j += l.width(j)) {
      D.add(j, l.d[j]);
      if (l.width(j) == 2) {
        D.add(j + 1, l.d_offdiag[j]);
        D.end_row();
        D.add(j + 1, l.d[j + 1]);
      }
      D.end_row();
    }
    return D.finish_quietly();
  });
}

SmatPtr unit_factor_transposed(const ildlt_info& info) {
  TESSOLV_REQUIRE(source, info.L != NULL);
  return with_scalar(info.is_complex, [&]<class T>(T) {
    const smat& L = *info.L;
    // The room is exact: one unit per row, and one entry for each slot of L, as the two slots a
    // pair uses for a row go to different rows of the result.
    SmatBuilder<T> result({L.m, L.n}, Offset{L.m} + L.nnz);
    return rows_from_columns(
        FactorView<T>(info), L.m, result, [&](Index j) { result.add(j, 1); }, [&](Index i, T l) { result.add(i, l); });
  });
}

// From `fine` on, the rows of L hold undivided entries and D their diagonals, so they are copied
// with indices shifted: with fine = 6, factor index 7 becomes 1.
SmatPtr schur_complement(const ildlt_info& info, Index fine) {
  return with_scalar(info.is_complex, [&]<class T>(T) {
    const FactorView<T> l(info);
    const Index coarse = l.rows - fine;
    SmatBuilder<T> S({coarse, coarse, true}, Offset{coarse} + l.entries() - l.begin(fine));
    for (Index i = fine; i < l.rows; ++i, S.end_row()) {
      S.add(i - fine, l.d[i]);
      for (Index p = l.begin(i); p < l.end(i); ++p) S.add(l.ja[p] - fine, l.a[p]);
    }
    SmatPtr result = S.finish_quietly();
    if (log_level() > silent_level) smat_is_consistent(result.get());
    return result;
  });
}

// L keeps its full second dimension for now, because its rows still contain indices from `fine`
// on.
void keep_fine_columns(ildlt_info& info, Index fine) {
  set_dimensions(*info.L, fine, info.L->n);
  trim_quietly(*info.L, info.L->ia[fine]);
  info.D->n = info.D_offdiag->n = fine;
  info.is_pivot22->size = fine;
}

ildlt_info* split_fine_factor(ildlt_info& info, Index fine, smat*& V, smat*& S) noexcept {
  TESSOLV_REQUIRE(source, info.L != NULL && fine == info.L->m - info.num_delayed);
  return or_on_failure<ildlt_info*>(nullptr, [&] {
    // Both matrices are copied while L is still whole. S stays owned until V has been built, so a
    // failure up to there sets neither output.
    SmatPtr schur = schur_complement(info, fine);
    V = coupling_block(info, fine).release();
    S = schur.release();
    keep_fine_columns(info, fine);
    // This relies on visiting the slots in storage order. With fine = 6, the slots 4, placeholder,
    // 7, placeholder are kept, kept, dropped, dropped.
    bool kept = false;  // the second multiplier of a pair shares the fate of the first
    keep_if(*info.L, [&](Index, Index i, Index) { return kept = i == ITEX_PAIR_PLACEHOLDER ? kept : i < fine; });
    trim_quietly(*info.L, info.L->nnz);
    set_dimensions(*info.L, fine, fine);
    info.work_x->n = info.work_y->n = fine;
    return &info;
  });
}

}  // namespace tessolv::itex
