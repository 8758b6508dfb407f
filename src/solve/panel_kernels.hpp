// The arithmetic of the sweeps: a dense piece of the factor times scattered rows of the right-hand sides.
//
// The kernels gather and scatter as they multiply, and read the factor where it lies. BLAS would want both operands
// copied first, which costs as much as the product when each entry of the factor is used so few times.
#pragma once

#include <cstdint>

#include "base/simd.hpp"
#include "dense/view.hpp"

namespace tessolv {

// Starts to fetch base[ahead], which need not lie in any array.
template <class T>
TESSOLV_INLINE void prefetch(const T* base, Offset ahead) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) +
                                                   static_cast<std::uintptr_t>(ahead * Offset{sizeof(T)})));
}

// Right-hand sides in the factor's order, row by row: a single one, or as many as fill whole cache lines.
template <class T>
struct Sides {
  static constexpr Index per_line = 64 / sizeof(T);
  static constexpr Index most = 4 * per_line;  // a row then just fits a tile of registers

  T* data;
  Index count;

  T* row(Index i) const { return data + Offset{i} * count; }
  // The same numbers as a count × length matrix, of the rows from `first` on.
  DenseView<T> transposed(Index first, Index length) const { return {row(first), count, length}; }
};

// A small triangle, seen as a lower one whichever way it is stored: entry (i, j) is at first[i·down + j·across], and
// unknown i is in row `row + i·direction` of the right-hand sides.
template <class T>
struct SmallTriangle {
  const T* first;
  Offset down, across;
  Index order, row, direction;
  bool unit, conjugate;
};

template <class T>
struct PanelKernels {
  // The columns that a sweep should take at a time.
  static constexpr Index group = is_complex<T> ? 4 : 8;

  // X(rows[i]) −= Σ A(i, j)·X(first + j). No row may come twice.
  using Push = void(const DenseView<const T>& a, const Index* rows, Index first, Sides<T> x);
  // X(first + j) −= Σ A(i, j)·X(rows[i]), with A conjugated or not.
  using Pull = void(const DenseView<const T>& a, const Index* rows, Index first, Sides<T> x, bool conjugate);
  using Substitute = void(const SmallTriangle<T>& triangle, Sides<T> x);

  Push* push;
  Pull* pull;
  Substitute* substitute;

  static PanelKernels for_one_side(Simd simd = best_simd());
  static PanelKernels for_many_sides(Simd simd = best_simd());
};

}  // namespace tessolv
