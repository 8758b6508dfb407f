#include "solve/products.hpp"

#include <algorithm>

namespace tessolv {
namespace {

template <class T>
T row_times(CsrView<T> a, Index i, const T* x) {
  T sum{};
  for (Index k = a.begin(i); k < a.end(i); ++k) sum += a.a[k] * x[a.column(k)];
  return sum;
}

// y += Aᵀ·x
template <class T>
void add_transposed(CsrView<T> a, const T* x, T* y) {
  for (Index i = 0; i < a.rows; ++i) {
    const T xi = x[i];
    for (Index k = a.begin(i); k < a.end(i); ++k) y[a.column(k)] += a.a[k] * xi;
  }
}

// y += A·x, where each entry off the diagonal also stands for its mirror image.
template <bool hermitian, class T>
void add_mirrored(CsrView<T> a, const T* x, T* y) {
  for (Index i = 0; i < a.rows; ++i) {
    const T xi = x[i];
    T sum{};
    for (Index k = a.begin(i); k < a.end(i); ++k) {
      const Index j = a.column(k);
      const T value = a.a[k];
      sum += value * x[j];
      if (j != i) y[j] += conj_if<hermitian>(value) * xi;
    }
    y[i] += sum;
  }
}

}  // namespace

template <class T>
void form_product(const InputMatrix& matrix, const SolveOptions& options, Index nb, const T* x, T* y) {
  const CsrView<T> a = matrix.as<T>();
  const Offset n = a.rows, entries = Offset{a.entries()} + 1;
  if (n == 0) return;

  if (!stores_triangle(matrix.type) && !options.transposed) {
    const auto row = [=](Offset i) {
      for (Index c = 0; c < nb; ++c) y[i + c * n] = row_times(a, static_cast<Index>(i), x + c * n);
    };
    return for_each_element(options.threads, n, row, (entries / n + 1) * std::max(nb, 1));
  }

  // These write to rows other than the one they read, so a column is the least that a thread can have to itself.
  const auto add_product = !stores_triangle(matrix.type) ? add_transposed<T>
                           : is_hermitian(matrix.type)   ? add_mirrored<is_complex<T>, T>
                                                         : add_mirrored<false, T>;
  const auto column = [=](Offset c) {
    std::fill_n(y + c * n, n, T{});
    add_product(a, x + c * n, y + c * n);
  };
  for_each_element(options.threads, nb, column, entries);
}

template void form_product(const InputMatrix&, const SolveOptions&, Index, const double*, double*);
template void form_product(const InputMatrix&, const SolveOptions&, Index, const Complex*, Complex*);

}  // namespace tessolv
