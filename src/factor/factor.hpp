// The numerical factor of one matrix number.
#pragma once

#include <variant>
#include <vector>

#include "analysis/analysis.hpp"
#include "base/buffer.hpp"
#include "base/matrix_type.hpp"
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

struct PivotCounts {
  Index nperturbed = 0;
  Index npospiv = 0, nnegpiv = 0;  // the inertia; real indefinite matrices only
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
  std::variant<FactorValues<double>, FactorValues<float>, FactorValues<Complex>> values;

  // The interchanges of each diagonal block, by column, counted from 0 within the block; both columns of a 2×2 pivot
  // hold ~p. Cholesky has none, and only complete pivoting has colpivot.
  std::vector<Index> pivot, colpivot;
  PivotCounts counts;
};

}  // namespace tessolv
