// What one supernode does to the right-hand sides, going forward and going backward. factor/factor.hpp has the layout.
//
// A step of supernode s works with its diagonal block and the first `near` rows below it. On one thread, or in a job of
// the threaded sweeps, all rows are near. In a chain of the top of the tree (solve/sweep_plan.cpp) only the rows that
// fall among the chain's own columns are, unless the rest is too little to share, and the far rows are left to tasks
// that the threads share. For L·U, U takes the place of L going backward, and going forward for Aᵀ:
//
//            columns of s
//           +-----------+
//           |    L11    |   forward:  y1 := L11⁻¹·P·y1         backward:  x1 := Pᵀ·L11⁻*·(x1 − L21*·x2)
//           +-----------+
//           |   near    |   y2 −= L21·y1 here, in the step     x1 −= L21*·x2 for these rows, in the step
//           +-----------+
//           |    far    |   forward_rows(): a strip of the     backward_rows(): a slice of the plan takes
//           |           |   plan takes a range of these rows   some columns of s with all of these rows
//           +-----------+
//
// Going forward, a step adds into the rows that `targets` names: lindx, or the plan's copy of it, in which each row
// outside the job or the path of s is replaced by a slot of that job or path. So no two threads ever add into the same
// entry, and each row's sum is formed in the order that the plan gives.
#pragma once

#include <algorithm>

#include "dense/pivots.hpp"
#include "factor/factor.hpp"
#include "solve/panel_kernels.hpp"

namespace tessolv {

enum class Form {
  cholesky,  // L·Lᴴ
  ldlt,      // L·D·Lᵀ
  ldlh,      // L·D·Lᴴ
  lu,
};

// A step takes the diagonal block and the first `near` rows below it. The far rows can be left to other threads.
template <class T, Form form, bool many>
class Steps {
 public:
  // `targets` is lindx, or a copy that sends the forward updates of some rows elsewhere.
  Steps(const Supernodes& tree, const Factor& factor, bool transposed, const Index* targets, Sides<T> x)
      : tree_(tree),
        factor_(factor),
        values_(std::get<FactorValues<T>>(factor.values)),
        transposed_(form == Form::lu && transposed),
        targets_(targets),
        x_(x) {}

  TESSOLV_INLINE Index rows_below(Index s) const { return tree_.height(s) - tree_.width(s); }

  // y1 := L11⁻¹·P·y1 and y2 −= L21·y1; for Aᵀ, y1 := U11⁻ᵀ·Qᵀ·y1 and y2 −= U12ᵀ·y1.
  void forward(Index s, Index near) const {
    const Index first = tree_.first(s), width = tree_.width(s);
    if (!many && width == 1) return forward_column(s, near);
    if (form != Form::cholesky)
      for_each_interchange(transposed_ ? factor_.colpivots(tree_, s) : factor_.pivots(tree_, s), exchange(first));

    const DenseView<const T> panel = values_.panel(tree_, s);
    const Index* const rows = targets_ + tree_.xlindx[s];
    if (transposed_ || many || near < rows_below(s))
      fetch_triangle(panel, transposed_ ? Triangle::upper : Triangle::lower);
    const Index along = transposed_ || many ? 0 : near;  // one side reads each column in one go
    for (Index j = 0; j < width; j += group) {
      const Index count = std::min(group, width - j), next = j + count;
      if (transposed_) pull(panel.block(0, j, j, count), rows, first + j);
      substitute(panel, j, count, first, transposed_ ? Triangle::upper : Triangle::lower, +1);
      if (!transposed_) push(panel.block(next, j, width + along - next, count), rows + next, first + j);
    }
    forward_rows(s, along, near);
  }

  // The part of y2 −= L21·y1 in the rows begin ≤ i < end of L21.
  void forward_rows(Index s, Index begin, Index end) const {
    if (begin == end) return;
    push(below(s, transposed_).row_range(begin, end - begin), targets_ + tree_.xlindx[s] + tree_.width(s) + begin,
         tree_.first(s));
  }

  // y1 := D⁻¹·y1
  void diagonal(Index s) const {
    if constexpr (form == Form::ldlt || form == Form::ldlh) {
      const Index first = tree_.first(s), width = tree_.width(s);
      const BlockDiagonal<T, conjugate> d{values_.panel(tree_, s).row_range(0, width), factor_.pivots(tree_, s)};
      if constexpr (many) {
        d.solve_right(x_.transposed(first, width), Op::transpose);
      } else {
        d.solve_left({x_.row(first), width, 1});
      }
    }
  }

  // The part of x1 −= L21*·x2 (or U12·x2) in `count` columns from `column`, and in the rows begin ≤ i < end of L21.
  void backward_rows(Index s, Index begin, Index end, Index column, Index count) const {
    if (begin == end) return;
    pull(below(s, by_upper()).block(begin, column, end - begin, count), tree_.rows_below(s).data() + begin,
         tree_.first(s) + column);
  }

  // x1 := Pᵀ·L11⁻*·(x1 − L21*·x2), or x1 := Q·U11⁻¹·(x1 − U12·x2).
  void backward(Index s, Index near) const {
    const Index first = tree_.first(s), width = tree_.width(s);
    if (!many && width == 1) return backward_column(s, near);
    const DenseView<const T> panel = values_.panel(tree_, s);
    const Index* const rows = tree_.rows(s).data();
    fetch_triangle(panel, by_upper() ? Triangle::upper : Triangle::lower);
    const Index along = by_upper() || many ? 0 : near;
    backward_rows(s, along, near, 0, width);
    for (Index next = width; next > 0; next -= group) {
      const Index count = std::min(group, next), j = next - count;
      if (!by_upper()) pull(panel.block(next, j, width + along - next, count), rows + next, first + j);
      substitute(panel, j, count, first, by_upper() ? Triangle::upper : Triangle::lower, -1);
      if (by_upper()) push(panel.block(0, j, j, count), rows, first + j);
    }

    if (form != Form::cholesky)
      for_each_interchange_reversed(by_upper() ? factor_.colpivots(tree_, s) : factor_.pivots(tree_, s),
                                    exchange(first));
  }

 private:
  static constexpr bool conjugate = is_complex<T> && (form == Form::cholesky || form == Form::ldlh);
  static constexpr Index group = many ? 12 : PanelKernels<T>::group;

  // Whether the backward sweep is the one with U.
  bool by_upper() const { return form == Form::lu && !transposed_; }

  // L21 or U12ᵀ
  TESSOLV_INLINE DenseView<const T> below(Index s, bool upper) const {
    return upper ? values_.upper(tree_, s) : values_.panel(tree_, s).row_range(tree_.width(s), rows_below(s));
  }

  // Most supernodes are one short column, and for one side a call of a kernel would cost more than their arithmetic.
  void forward_column(Index s, Index near) const {
    const T* const column = below(s, transposed_).data;
    const Index* const rows = targets_ + tree_.xlindx[s] + 1;
    T& own = x_.data[tree_.first(s)];
    if (form == Form::cholesky || transposed_) own = over_pivot(own, s);
    const T known = own;
    for (Index i = 0; i < near; ++i) x_.data[rows[i]] -= column[i] * known;
  }

  void backward_column(Index s, Index near) const {
    const T* const column = below(s, by_upper()).data;
    const Index* const rows = tree_.lindx.data() + tree_.xlindx[s] + 1;
    T& own = x_.data[tree_.first(s)];
    T sum{};
    for (Index i = near - 1; i >= 0; --i) sum += conj_if<conjugate>(column[i]) * x_.data[rows[i]];
    own = form == Form::cholesky || by_upper() ? over_pivot(own - sum, s) : own - sum;
  }

  T over_pivot(T value, Index s) const { return divide(value, values_.lnz[tree_.xlnz[s]]); }

  // The short pieces of a triangle's columns form no stream that the processor would follow by itself.
  TESSOLV_INLINE static void fetch_triangle(DenseView<const T> panel, Triangle triangle) {
    for (Index j = 0; j < panel.columns; ++j) {
      const Index first = triangle == Triangle::lower ? j : 0,
                  last = triangle == Triangle::lower ? panel.columns - 1 : j;
      for (Index i = first; i < last; i += Sides<T>::per_line) prefetch(&panel(0, j), i);
      prefetch(&panel(0, j), last);
    }
  }

  auto exchange(Index first) const {
    return [x = x_, first](Index k, Index p) {
      std::swap_ranges(x.row(first + k), x.row(first + k + 1), x.row(first + p));
    };
  }

  void push(const DenseView<const T>& a, const Index* rows, Index first) const {
    if (a.rows > 0) kernels_.push(a, rows, first, x_);
  }
  void pull(const DenseView<const T>& a, const Index* rows, Index first) const {
    if (a.rows > 0) kernels_.pull(a, rows, first, x_, conjugate);
  }

  // Solves with the triangle of `count` columns from j, first to last or last to first. So a lower triangle is taken as
  // it stands going forward and transposed going backward, and an upper one the other way round.
  void substitute(DenseView<const T> panel, Index j, Index count, Index first, Triangle triangle,
                  Index direction) const {
    const bool unit = form != Form::cholesky && triangle == Triangle::lower;
    if (unit && count == 1) return;
    const Index start = direction > 0 ? j : j + count - 1;
    const bool as_stored = (triangle == Triangle::lower) == (direction > 0);
    const Offset row_step = direction, column_step = Offset{direction} * panel.stride;
    kernels_.substitute({&panel(start, start), as_stored ? row_step : column_step, as_stored ? column_step : row_step,
                         count, first + start, direction, unit, conjugate && !as_stored},
                        x_);
  }

  const Supernodes& tree_;
  const Factor& factor_;
  const FactorValues<T>& values_;
  const bool transposed_;
  const Index* const targets_;
  const Sides<T> x_;
  const PanelKernels<T> kernels_ = many ? PanelKernels<T>::for_many_sides() : PanelKernels<T>::for_one_side();
};

}  // namespace tessolv
