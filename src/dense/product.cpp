#include "dense/product.hpp"

#include <algorithm>
#include <utility>

#include "dense/blas.hpp"

namespace tessolv {
namespace {

template <class T>
struct Product {
  DenseView<const T> a, b;
  DenseView<T> c;
  ProductForm form;
};

// A complex column is read as a real one of twice the length, and a complex entry of B as two real ones. A tile thus
// gathers A·Re(b) and A·Im(b) with the real loop, and they meet when it is stored.
template <class T, int bytes>
class Tiles {
  using Real = RealOf<T>;
  using Vector = typename Lanes<Real, bytes>::Vector;

  static constexpr int parts = is_complex<T> ? 2 : 1;
  // Three vectors by this many sums leave just the registers that the operands need.
  static constexpr int widest = (Simd{bytes} == Simd::avx512 ? 8 : 4) / parts;

 public:
  static constexpr Index lanes = bytes / sizeof(T);

  // C has at least `lanes` rows. So has every band: its last vector ends with it, and may overlap the one before.
  TESSOLV_INLINE static void run(const Product<T>& p) {
    for (Index row = 0, height; row < p.c.rows; row += height) {
      const Index left = p.c.rows - row;
      height = left <= 3 * lanes ? left : left < 4 * lanes ? 2 * lanes : 3 * lanes;
      const Index columns = p.form.lower ? std::min(p.c.columns, row + height) : p.c.columns;
      if (height > 2 * lanes) {
        band<3, widest>(p, row, height, 0, columns);
      } else if (height > lanes) {
        band<2, widest>(p, row, height, 0, columns);
      } else {
        band<1, widest>(p, row, height, 0, columns);
      }
    }
  }

 private:
  TESSOLV_INLINE static void load(Vector& v, const T* from) {
    Lanes<Real, bytes>::load(v, reinterpret_cast<const Real*>(from));
  }
  TESSOLV_INLINE static void store(const Vector& v, T* to) {
    Lanes<Real, bytes>::store(v, reinterpret_cast<Real*>(to));
  }

  // The band of A stays in the first cache while the tiles go across, narrowing at the end.
  template <int vectors, int width>
  TESSOLV_INLINE static void band(const Product<T>& p, Index row, Index height, Index column, Index end) {
    for (; column + width <= end; column += width) tile<vectors, width>(p, row, height, column);
    if constexpr (width > 1) band<vectors, width / 2>(p, row, height, column, end);
  }

  template <int vectors, int width>
  TESSOLV_INLINE static void tile(const Product<T>& p, Index row, Index height, Index column) {
    const auto start = [height](int v) { return v + 1 < vectors ? v * lanes : height - lanes; };
    // The tiles of a band take turns to fetch the next band, a vector each.
    const Index ahead = height + column / widest % 4 * lanes;
    const T* a = &p.a(row, 0);
    const T* b = &p.b(column, 0);

    Vector sum[width * parts][vectors] = {};
    for (Index k = p.a.columns; k > 0; --k, a += p.a.stride, b += p.b.stride) {
      __builtin_prefetch(a + ahead);
      Vector x[vectors];
#pragma GCC unroll 3
      for (int v = 0; v < vectors; ++v) load(x[v], a + start(v));
#pragma GCC unroll 8
      for (int j = 0; j < width * parts; ++j) {
#pragma GCC unroll 3
        for (int v = 0; v < vectors; ++v) sum[j][v] += x[v] * reinterpret_cast<const Real*>(b)[j];
      }
    }

    const ProductForm form = p.form;
    const DenseView<T> c = p.c.block(row, column, height, width);
#pragma GCC unroll 8
    for (int j = 0; j < width; ++j) {
      // A column is read whole before it is written, so overlapping vectors agree.
      Vector y[vectors] = {};
#pragma GCC unroll 3
      for (int v = 0; v < vectors; ++v) {
        if (!form.overwrite) load(y[v], &c(start(v), j));
        y[v] -= sum[j * parts][v];
        if constexpr (is_complex<T>)
          subtract_imaginary(y[v], sum[j * parts + 1][v], form.conjugate,
                             std::make_index_sequence<std::size_t{2} * lanes>());
      }
#pragma GCC unroll 3
      for (int v = 0; v < vectors; ++v) store(y[v], &c(start(v), j));
    }
  }

  // y −= i·z, or y += i·z for a conjugate.
  template <std::size_t... lane>
  TESSOLV_INLINE static void subtract_imaginary(Vector& y, const Vector& z, bool conjugate,
                                                std::index_sequence<lane...>) {
    const Vector signs = Vector{(lane % 2 ? Real{1} : Real{-1})...} * (conjugate ? Real{-1} : Real{1});
    y -= Vector{z[lane ^ 1]...} * signs;
  }
};

// For fewer rows than any vector has.
template <class T>
void subtract_by_loops(const Product<T>& p) {
  for (Index j = 0; j < p.c.columns; ++j) {
    for (Index i = 0; i < p.c.rows; ++i) {
      T sum{};
      for (Index k = 0; k < p.a.columns; ++k) sum += p.a(i, k) * (p.form.conjugate ? conj_if(p.b(j, k)) : p.b(j, k));
      p.c(i, j) = (p.form.overwrite ? T{} : p.c(i, j)) - sum;
    }
  }
}

template <class T>
struct TilesOf {
  template <int bytes>
  using Kernel = Tiles<T, bytes>;
};

// Takes the widest vectors that a column of C fills.
template <class T>
void subtract_by_tiles(const Product<T>& p, Simd widest) {
  const Offset column_bytes = p.c.rows * Offset{sizeof(T)};
  for (const Simd simd : {Simd::avx512, Simd::avx2, Simd::baseline}) {
    if (simd <= widest && static_cast<int>(simd) <= column_bytes)
      return SimdEntries<TilesOf<T>::template Kernel, void(const Product<T>&)>::of(simd)(p);
  }
  subtract_by_loops(p);
}

// The multiply-adds beyond which BLAS repays its lock and its copies.
constexpr Offset blas_threshold(Simd simd) {
  switch (simd) {
    case Simd::avx512: return Offset{1} << 24;
    case Simd::avx2: return Offset{1} << 20;
    default: return Offset{1} << 12;
  }
}

}  // namespace

template <class T>
void subtract_product(ConstView<T> a, ConstView<T> b, DenseView<T> c, ProductForm form, Simd simd) {
  if (Offset{c.rows} * c.columns * a.columns <= blas_threshold(simd))
    return subtract_by_tiles<T>({a, b, c, form}, simd);
  gemm<T>(-1, Op::plain, a, form.conjugate ? Op::adjoint : Op::transpose, b, form.overwrite ? 0 : 1, c);
}

template void subtract_product<float>(ConstView<float>, ConstView<float>, DenseView<float>, ProductForm, Simd);
template void subtract_product<double>(ConstView<double>, ConstView<double>, DenseView<double>, ProductForm, Simd);
template void subtract_product<Complex>(ConstView<Complex>, ConstView<Complex>, DenseView<Complex>, ProductForm, Simd);

}  // namespace tessolv
