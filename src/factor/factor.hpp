// The numerical factor of one matrix number.
//
// Let A11, A21 and A12 be the diagonal block of a supernode, the rows below it and the columns right of it, after all
// updates. P is the interchanges of `pivot` and Q those of `colpivot`, each applied in ascending order. The panel holds
// the factored diagonal block and, below it, L21. Every L11 is a plain triangle, and * is ᴴ for the Hermitian types and
// ᵀ for the others.
//
//   cholesky       A11 = L11·L11ᴴ             L21 = A21·L11⁻ᴴ
//                  L11 is the lower triangle with its real diagonal.
//   bunch_kaufman  P·A11·Pᵀ = L11·D·L11*      L21 = A21·Pᵀ·L11⁻*·D⁻¹
//   and diagonal   L11 is the unit lower triangle, and D's diagonal (real, if Hermitian) is the block's. A 2×2 pivot
//                  at k keeps D(k, k + 1) above the diagonal, so that entry (k + 1, k) is L's own zero.
//   partial        P·A11·Q = L11·U11          L21 = A21·Q·U11⁻¹      U12 = L11⁻¹·P·A12
//   and complete   L11 is the unit lower triangle, U11 the upper one, and unz holds U12ᵀ. Q = I for partial pivoting.
//
// Whatever else lies above the diagonal of a symmetric factor means nothing. A supernode's interchanges do not reach
// the rows of earlier panels. So a forward step is y1 := L11⁻¹·P·y1, y2 −= L21·y1, and a backward step is
// x1 := Pᵀ·L11⁻*·(x1 − L21*·x2) or x1 := Q·U11⁻¹·(x1 − U12·x2). dense/pivots.hpp applies P, Q and D.
#pragma once

#include <span>
#include <variant>
#include <vector>

#include "analysis/analysis.hpp"
#include "base/buffer.hpp"
#include "base/matrix_type.hpp"
#include "dense/pivots.hpp"
#include "dense/view.hpp"

namespace tessolv {

// How a diagonal block is factorized. No interchange leaves its block.
enum class Pivoting {
  cholesky,       // L·Lᴴ
  bunch_kaufman,  // L·D·Lᵀ or L·D·Lᴴ with 1×1 and 2×2 pivots
  diagonal,       // the same with 1×1 pivots taken from the diagonal
  partial,        // L·U with row interchanges
  complete,       // L·U with row and column interchanges
};

// What a factor was made as. A solve reads it this way, whatever the caller's settings have become.
struct FactorKind {
  MatrixType type{};
  Pivoting pivoting{};
  bool single = false;

  // The kind that a type gets from the caller's wishes, each of which applies to some types only.
  static FactorKind of(MatrixType type, bool bunch_kaufman, bool single) {
    const Pivoting symmetric = bunch_kaufman ? Pivoting::bunch_kaufman : Pivoting::diagonal;
    const Pivoting full = is_unsymmetric(type) ? Pivoting::complete : Pivoting::partial;
    const Pivoting pivoting = is_definite(type) ? Pivoting::cholesky : is_indefinite(type) ? symmetric : full;
    return {type, pivoting, single && (type == MatrixType::real_structural || type == MatrixType::real_indefinite)};
  }
  bool operator==(const FactorKind&) const = default;
};

// The block "FACT_L&U", laid out as Supernodes describes.
template <class T>
struct FactorValues {
  using Scalar = T;
  Buffer<T> lnz, unz;

  DenseView<T> panel(const Supernodes& supernodes, Index s) {
    return {lnz.data() + supernodes.xlnz[s], supernodes.height(s), supernodes.width(s)};
  }
  DenseView<const T> panel(const Supernodes& supernodes, Index s) const {
    return const_cast<FactorValues&>(*this).panel(supernodes, s);
  }
  // U12ᵀ, the rows of U right of the diagonal block.
  DenseView<T> upper(const Supernodes& supernodes, Index s) {
    return {unz.data() + supernodes.xunz[s], supernodes.height(s) - supernodes.width(s), supernodes.width(s)};
  }
  DenseView<const T> upper(const Supernodes& supernodes, Index s) const {
    return const_cast<FactorValues&>(*this).upper(supernodes, s);
  }
};

struct Factor {
  FactorKind kind;
  int unit_exponent = 0;  // m of the unit size 2^m of the values it factored, as UnitSize finds it
  int placement = 0;      // s: the factor is that of 2^s times those values, to keep them in range
  std::variant<FactorValues<double>, FactorValues<float>, FactorValues<Complex>> values;

  // The interchanges of each diagonal block, by column, counted from 0 within the block; both columns of a 2×2 pivot
  // hold ~p. Cholesky has none, and only complete pivoting has colpivot.
  std::vector<Index> pivot, colpivot;
  PivotCounts counts;

  // The entries of one supernode; empty if this kind of factor has none.
  std::span<const Index> pivots(const Supernodes& supernodes, Index s) const { return slice(pivot, supernodes, s); }
  std::span<const Index> colpivots(const Supernodes& supernodes, Index s) const {
    return slice(colpivot, supernodes, s);
  }

 private:
  static std::span<const Index> slice(std::span<const Index> all, const Supernodes& supernodes, Index s) {
    return all.empty() ? all : all.subspan(supernodes.first(s), supernodes.width(s));
  }
};

}  // namespace tessolv
