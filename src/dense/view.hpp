// A column-major view of a dense block, so that no call counts leading dimensions.
#pragma once

#include <span>
#include <type_traits>

#include "base/scalar.hpp"

namespace tessolv {

template <class T>
struct DenseView {
  T* data = nullptr;
  Index rows = 0, columns = 0;
  Index stride = 0;  // from one column to the next

  DenseView() = default;
  DenseView(T* data, Index rows, Index columns, Index stride)
      : data(data), rows(rows), columns(columns), stride(stride) {}
  DenseView(T* data, Index rows, Index columns) : DenseView(data, rows, columns, rows) {}
  template <class U>
    requires std::is_same_v<const U, T>
  DenseView(DenseView<U> other) : DenseView(other.data, other.rows, other.columns, other.stride) {}

  T& operator()(Index i, Index j) const { return data[i + Offset{j} * stride]; }
  std::span<T> column(Index j) const { return {data + Offset{j} * stride, static_cast<std::size_t>(rows)}; }
  bool empty() const { return rows == 0 || columns == 0; }

  // The block of the given size whose first entry is (i, j).
  DenseView block(Index i, Index j, Index height, Index width) const {
    return {data + i + Offset{j} * stride, height, width, stride};
  }
  DenseView row_range(Index first, Index count) const { return block(first, 0, count, columns); }
  DenseView column_range(Index first, Index count) const { return block(0, first, rows, count); }
};

// A read-only operand whose scalar is deduced from another argument, so that a writable view converts to it.
template <class T>
using ConstView = DenseView<const std::type_identity_t<T>>;

}  // namespace tessolv
