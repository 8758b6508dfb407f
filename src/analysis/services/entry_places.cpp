// The exported maps that give each entry of a matrix its place in a caller's own supernodal factor.
#include <algorithm>

#include "analysis/services/one_based.hpp"
#include "base/matrix_type.hpp"
#include "sparse/structure.hpp"
#include "tessolv/kernels/analysis.h"

using namespace tessolv;

namespace {

// Types numbered from here on use match_perm and the scaling factors.
constexpr int first_matched_type = number(MatrixType::real_unsymmetric);

// A negative place marks an entry of a stored triangle that lands at its mirror image.
struct Landing {
  Index owner;  // the column of L or the row of U
  Index place;  // 0 if the structure has none
};

// The caller's structure arrays. Rows, columns and places count from 1.
struct CallersFactor {
  Index n, nsuper;
  const Index *xsuper, *xlindx, *lindx, *xlnz;
  const Index* xunz;  // null for a stored triangle

  // The supernode that holds the smaller of i and j stores the entry. With xsuper {1, 3, 6}, an
  // index of 3 gives s = 1, which spans columns 3 to 5.
  Landing locate(Index i, Index j) const {
    const Index s = static_cast<Index>(std::upper_bound(xsuper, xsuper + nsuper, std::min(i, j)) - xsuper) - 1;
    const Index *rows = lindx + (xlindx[s] - 1), *end = lindx + (xlindx[s + 1] - 1);
    // The binary search needs each supernode's rows ascending. From start 7, rows {3, 5, 8} put
    // row 5 at place 8, and row 6 yields 0.
    const auto place = [&](Index start, const Index* first, Index row) {
      const Index* found = std::lower_bound(first, end, row);
      return found != end && *found == row ? start + static_cast<Index>(found - first) : 0;
    };
    // Column i holds row j instead. Negating leaves the 0 of a missing entry unchanged.
    if (!xunz && j > i) return {i, -place(xlnz[i - 1], rows, j)};
    // L keeps the whole diagonal block, including its part above the diagonal. For a stored
    // triangle j ≤ i here, so this test always holds and the null xunz below is never read.
    if (j < xsuper[s + 1]) return {j, place(xlnz[j - 1], rows, i)};
    // U's places follow all of L's, and its search skips the supernode's own columns. If xlnz[n]
    // is 21 and the row starts at 4 in xunz, its third entry has place 26.
    return {i, place(xlnz[n] - 1 + xunz[i - 1], rows + (xsuper[s + 1] - xsuper[s]), j)};
  }

  void fill_map(PatternView pattern, const Index* invp, Index* map) const {
    for_each_entry(pattern, [&](Index p, Index q, Index k) { map[k] = locate(invp[p], invp[q]).place; });
  }
};

}  // namespace

void invs_perm_tessolv_(const int* n, const int* ia, const int* ja, const int* invp, const int* nsuper,
                        const int* xsuper, const int* xlindx, const int* lindx, const int* xlnz, int* map) {
  CallersFactor{*n, *nsuper, xsuper, xlindx, lindx, xlnz, nullptr}.fill_map(one_based::view(*n, ia, ja), invp, map);
}

void inv_perm_mod_tessolv_(const int* n, const int* ia, const int* ja, const int* invp, const int* nsuper,
                           const int* xsuper, const int* xlindx, const int* lindx, const int* xlnz, const int* xunz,
                           int* map) {
  CallersFactor{*n, *nsuper, xsuper, xlindx, lindx, xlnz, xunz}.fill_map(one_based::view(*n, ia, ja), invp, map);
}

void inv_perm_tessolv_(const int* n, const int* type, const int* ia, const int* ja, const int* match_perm,
                       const int* invp, const int* nsuper, const int* xsuper, const int* xlindx, const int* lindx,
                       const int* xlnz, const int* xunz, int* map, int* xmap, int* luperm, int* missing) {
  or_abort([&] {
    const bool triangle = stores_triangle(MatrixType{*type});
    const CallersFactor factor{*n, *nsuper, xsuper, xlindx, lindx, xlnz, triangle ? nullptr : xunz};
    const PatternView pattern = one_based::view(*n, ia, ja);
    std::vector<Index> row_position(*n), owner(pattern.entries());
    // A matched row takes the position of its column, which puts the matched entries on the
    // diagonal.
    for (Index i = 0; i < *n; ++i) row_position[*type >= first_matched_type ? match_perm[i] - 1 : i] = invp[i];

    for_each_entry(pattern, [&](Index p, Index q, Index k) {
      const Landing landing = factor.locate(row_position[p], invp[q]);
      owner[k] = landing.owner - 1;
      map[k] = landing.place;
    });
    *missing = std::count(map, map + pattern.entries(), 0) > 0;

    // Lists the entry numbers under each owner. Column j of L and row j of U share one list, and
    // entries without a place are listed too.
    const Pattern by_owner = collect_rows(*n, pattern.entries(), Sources::drop, [&](auto add) {
      for (Index k = 0; k < pattern.entries(); ++k) add(owner[k], k, k);
    });
    one_based::write(by_owner, xmap, luperm);
  });
}

void c_scat_cmplx_(const int* n, const int* type, const int* ia, const int* ja, const double* a, const int* map,
                   const double* row_factor, const double* column_factor, double* lnz) {
  const auto* values = reinterpret_cast<const Complex*>(a);
  auto* factor = reinterpret_cast<Complex*>(lnz);
  for_each_entry(one_based::view(*n, ia, ja), [&](Index i, Index j, Index k) {
    // The factors are read only for the matched types, so other types never touch those two
    // arrays.
    const double scale = *type >= first_matched_type ? column_factor[j] * row_factor[i] : 1.0;
    // The sign only marks a mirror image, so it is dropped and the value is stored without
    // conjugation. Entries without a place are skipped.
    if (map[k] != 0) factor[std::abs(map[k]) - 1] = values[k] * scale;
  });
}
