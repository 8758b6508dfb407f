// The C entries that move right-hand sides about: reordering, change of precision and interchanges.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "solve/reordering.hpp"
#include "solve/vectors.hpp"
#include "tessolv/kernels/solve.h"

using namespace tessolv;

namespace {

// The orders of b and of x in a solve with these arguments. Only a positive matching mode `mm` scales, and then the
// rows of the unsymmetric types are also taken through the matching, and their factors follow the columns' in scale_rc.
std::pair<Reordering, Reordering> orders_of(int itrans, int n, int mtype, const int* perm, const int* match_perm,
                                            const double* scale_rc, int mm, int solpart) {
  // With n = 5, mm = 1 and mtype = 11, the columns take scale_rc[0..4] and the rows scale_rc[5..9]
  // along with match_perm. With mtype = -2 the rows share the order of the columns, and with mm ≤
  // 0 neither scale_rc nor match_perm is used.
  const bool scaled = mm > 0, matched = scaled && mtype >= 11;
  const Reordering columns = Reordering::of_caller(perm, nullptr, scaled ? scale_rc : nullptr);
  const Reordering rows = matched ? Reordering::of_caller(perm, match_perm, scale_rc + n) : columns;
  return orders_of_solve(rows, columns, itrans != 0, solve_part_of(solpart));
}

// Runs body(k) for the columns k < nb, of n values each.
template <class Body>
void for_each_column(Index n, Index nb, Body&& body) {
  // n is also the weight of an item, by which VectorBlocks divides, so zero must not get there.
  // With n = 1000 a block has at least 16384 / 1000 = 16 columns, and fewer columns than that stay
  // on one thread.
  if (n > 0) for_each_element(default_team(), nb, body, n);
}

// Entry i of x comes from place caller_at(i) of b, times its scale. Unless the order changes
// nothing, x and b must not overlap, as entries are read out of sequence.
template <class T>
void gather(const Reordering& order, Index n, Index nb, T* x, const T* b) {
  if (order.changes_nothing()) return copy_vector(1, Offset{n} * nb, b, x);
  for_each_column(n, nb, [&](Offset k) {
    for (Index i = 0; i < n; ++i) x[i + k * n] = b[order.caller_at(i) + k * n] * order.scale_at(i);
  });
}

// Puts entry i back at caller_at(i): with caller_at(0) = 2, from[0] lands in to[2]. `from` and
// `to` must be separate storage, or entries would be overwritten before they are read.
template <class T>
void scatter_columns(const Reordering& order, Index n, Index nb, const T* from, T* to) {
  for_each_column(n, nb, [&](Offset k) {
    for (Index i = 0; i < n; ++i) to[order.caller_at(i) + k * n] = from[i + k * n] * order.scale_at(i);
  });
}

// With into_b = 1 the result goes to b and x stays as it is; with 0 it replaces x by way of
// solwork. Other values move nothing.
template <class T>
void scatter(const Reordering& order, int into_b, Index n, Index nb, T* x, T* b, T* solwork, Index batch) {
  if (order.changes_nothing()) {  // the solve stopped after the forward sweep
    if (into_b == 1) copy_vector(1, Offset{n} * nb, x, b);
  } else if (into_b == 1) {
    scatter_columns(order, n, nb, x, b);
  } else if (into_b == 0) {
    for (Index first = 0, count = 0; first < nb; first += count) {
      // Five columns with batch = 2 go as 2, 2 and 1. A batch below 1 counts as 1, so the loop
      // always advances, and solwork needs room for the largest batch only.
      count = std::clamp(batch, 1, nb - first);
      scatter_columns(order, n, count, x + Offset{first} * n, solwork);
      // Copied back before the next batch reuses solwork.
      copy_vector(default_team(), Offset{n} * count, solwork, x + Offset{first} * n);
    }
  }
}

// Bytewise, since the other precision may occupy the same storage.
template <class From, class To>
void convert_column(Offset n, Offset k, const From* from, double* tmp, To* to) {
  // The whole column is read into tmp before any of it is written, so a column may overlap its own
  // converted form. tmp holds n doubles.
  for (Offset i = 0; i < n; ++i) {
    From value;
    std::memcpy(&value, from + k * n + i, sizeof value);
    tmp[i] = value;
  }
  for (Offset i = 0; i < n; ++i) {
    const auto value = static_cast<To>(tmp[i]);
    std::memcpy(to + k * n + i, &value, sizeof value);
  }
}

template <class T>
void interchange(Index k, Index m, T* x, const int* ipiv, bool last_first) {
  for (Index step = 0; step + 1 < m; ++step) {
    // Pivots count from 1 and may carry a sign, which is dropped: ipiv[i] = -3 gives p = 2. With m
    // = 4, i runs over 2, 1, 0 or over 0, 1, 2; the last pivot is not read. The direction matters,
    // since one interchange can move what another has placed.
    const Index i = last_first ? m - 2 - step : step, p = std::abs(ipiv[i]) - 1;
    for (Index j = 0; j < k; ++j) std::swap(x[i + j], x[p + j]);
  }
}

}  // namespace

void psol_fwgath_tessolv_(const int* itrans, const int*, const int* n, const int* mtype, const int* nb, double* x,
                          const double* b, const int* perm, const int* match_perm, const double* scale_rc,
                          const int* mm, const int* solpart) {
  // The gather takes the first order of the pair, that of b; the scatter below takes the second,
  // that of x.
  gather(orders_of(*itrans, *n, *mtype, perm, match_perm, scale_rc, *mm, *solpart).first, *n, *nb, x, b);
}

void c_psol_fwgath_tessolv_(const int* itrans, const int*, const int* n, const int* mtype, const int* nb, double* x,
                            const double* b, const int* perm, const int* match_perm, const double* scale_rc,
                            const int* mm, const int* solpart) {
  // n and nb count complex values, so x and b hold 2·n·nb doubles each.
  gather(orders_of(*itrans, *n, *mtype, perm, match_perm, scale_rc, *mm, *solpart).first, *n, *nb, as_complex(x),
         as_complex(b));
}

// scale_rc comes before match_perm here, the reverse of psol_fwgath_tessolv_. `m` is the batch, in
// columns of solwork.
void psol_bwscat_tessolv_(const int* itrans, const int* into_b, const int*, const int* n, const int* mtype,
                          const int* nb, double* x, double* b, double* solwork, const int* perm, const double* scale_rc,
                          const int* match_perm, const int* m, const int* mm, const int* solpart) {
  scatter(orders_of(*itrans, *n, *mtype, perm, match_perm, scale_rc, *mm, *solpart).second, *into_b, *n, *nb, x, b,
          solwork, *m);
}

void c_psol_bwscat_tessolv_(const int* itrans, const int* into_b, const int*, const int* n, const int* mtype,
                            const int* nb, double* x, double* b, double* solwork, const int* perm,
                            const double* scale_rc, const int* match_perm, const int* m, const int* mm,
                            const int* solpart) {
  scatter(orders_of(*itrans, *n, *mtype, perm, match_perm, scale_rc, *mm, *solpart).second, *into_b, *n, *nb,
          as_complex(x), as_complex(b), as_complex(solwork), *m);
}

// In place, narrowing goes from the first column on and widening from the last, so that nothing unread is overwritten.
void convert64_32_tessolv_(const int* n, const int* nb, const double* x, double* tmp, float* xs) {
  // The columns go one at a time, as they share tmp.
  for (Offset k = 0; k < *nb; ++k) convert_column(*n, k, x, tmp, xs);
}

void convert32_64_tessolv_(const int* n, const int* nb, double* x, double* tmp, const float* xs) {
  // With n = 3 and nb = 2 in place, column 1 widens into bytes 24 to 47, clear of the floats of
  // column 0 in bytes 0 to 11, which are still to be read.
  for (Offset k = Offset{*nb} - 1; k >= 0; --k) convert_column(*n, k, xs, tmp, x);
}

// The luspxm entries interchange from the last pivot to the first, the luspxmt entries from the
// first to the last.
void luspxm_tessolv_(const int* k, const int* m, double* x, const int*, const int* ipiv) {
  interchange(*k, *m, x, ipiv, true);
}
void luspxm_32_tessolv_(const int* k, const int* m, float* x, const int*, const int* ipiv) {
  interchange(*k, *m, x, ipiv, true);
}
void c_luspxm_tessolv_(const int* k, const int* m, double* x, const int*, const int* ipiv) {
  interchange(*k, *m, as_complex(x), ipiv, true);
}
void luspxmt_tessolv_(const int* k, const int* m, double* x, const int*, const int* ipiv) {
  interchange(*k, *m, x, ipiv, false);
}
void c_luspxmt_tessolv_(const int* k, const int* m, double* x, const int*, const int* ipiv) {
  interchange(*k, *m, as_complex(x), ipiv, false);
}
