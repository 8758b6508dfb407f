// A complex matrix R + i·I as a real one of twice the order, and back.
#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/smat_cpx";

// [R −s·I; I s·R] of a general matrix: s = 1 is the action on (Re x, Im x), s = −1 keeps symmetry.
SmatPtr real_form(SmatView<Complex> A, double s) {
  SmatBuilder result({checked_count(2 * Offset{A.rows}), checked_count(2 * Offset{A.columns})},
                     4 * Offset{A.entries()});
  const auto add_block_row = [&](auto left, auto right) {
    for (Index i = 0; i < A.rows; ++i, result.end_row()) {
      for (Index k = A.begin(i); k < A.end(i); ++k) result.add(A.column(k), left(A.a[k]));
      for (Index k = A.begin(i); k < A.end(i); ++k) result.add(A.column(k) + A.columns, right(A.a[k]));
    }
  };
  add_block_row([](Complex a) { return a.real(); }, [s](Complex a) { return -s * a.imag(); });
  add_block_row([](Complex a) { return a.imag(); }, [s](Complex a) { return s * a.real(); });
  return result.finish_quietly();
}

// R + i·I from the top block row [R −I]. A part that is not stored is 0.
SmatPtr complex_form(const smat& T) {
  const Index m = T.m / 2, n = T.n / 2;
  const SmatPtr re = block_of(T, 0, m, 0, n), minus_im = block_of(T, 0, m, n, n);
  const auto real_parts = view(*re), imaginary_parts = view(*minus_im);
  SmatBuilder<Complex> result({m, n, T.sym != 0}, re->nnz);
  for (Index i = 0; i < m; ++i, result.end_row()) {
    if (imaginary_parts.length(i) > real_parts.length(i)) log_error("c_cnt > r_cnt: %d", i);
    merge_rows(real_parts, imaginary_parts, i, [&](Index j, Index kr, Index ki) {
      result.add(j, {kr == none ? 0 : re->a[kr], ki == none ? 0 : -minus_im->a[ki]});
    });
  }
  return result.finish();
}

}  // namespace

smat* smat_cpx_to_2x2(const smat* A, int formulation) {
  log_debug(source, "Building 2x2 real matrix from is_complex one (formulation: %d)...", formulation);
  TESSOLV_REQUIRE(source, A->is_complex);
  if (formulation != 1 && formulation != 2) stop(Stop::unavailable, "Unknown 2x2 real formulation.");
  return hand_over([&] {
    const SmatPtr full = A->sym ? full_copy(*A) : nullptr;
    return real_form(view<Complex>(full ? *full : *A), formulation == 1 ? 1 : -1);
  });
}

smat* smat_2x2_to_cpx(const smat* T) {
  TESSOLV_REQUIRE(source, !T->is_complex);
  return hand_over([&] { return complex_form(*T); });
}
