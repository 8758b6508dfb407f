#include "dense/product.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "base/team.hpp"

namespace tessolv {
namespace {

// Small integers, so that every order of summation gives the same result. The storage ends with the last entry.
template <class T>
struct Block {
  std::vector<T> storage;
  DenseView<T> view;

  Block(Index rows, Index columns, int seed)
      : storage((rows + 3) * columns - 3), view(storage.data(), rows, columns, rows + 3) {
    for (int k = seed; T & value : storage) {
      value = static_cast<RealOf<T>>(k * 7 % 11 - 5);
      if constexpr (is_complex<T>) value.imag(k * 5 % 13 - 6);
      ++k;
    }
  }
};

template <class T>
bool agrees_with_loops(Index rows, Index columns, Index depth, ProductForm form, Simd simd) {
  Block<T> a(rows, depth, 1), b(columns, depth, 2), c(rows, columns, 3), expected(rows, columns, 3);
  for (Index j = 0; j < columns; ++j) {
    for (Index i = 0; i < rows; ++i) {
      if (form.overwrite) {
        c.view(i, j) = std::numeric_limits<RealOf<T>>::quiet_NaN();
        expected.view(i, j) = 0;
      }
      for (Index k = 0; k < depth; ++k)
        expected.view(i, j) -= a.view(i, k) * (form.conjugate ? conj_if(b.view(j, k)) : b.view(j, k));
    }
  }
  subtract_product<T>(a.view, b.view, c.view, form, simd);
  for (Index j = 0; j < columns && form.lower; ++j)
    for (Index i = 0; i < std::min(j, rows); ++i) c.view(i, j) = expected.view(i, j);
  return c.storage == expected.storage;
}

template <class T>
class Product : public testing::Test {};
using Scalars = testing::Types<float, double, Complex>;
TYPED_TEST_SUITE(Product, Scalars);

// Every edge of a band and of a tile, on each instruction set that this processor has. The deep ones reach BLAS.
TYPED_TEST(Product, AgreesWithLoopsForEveryShape) {
  const SerialBlas serial;
  for (const Simd simd : {Simd::baseline, Simd::avx2, Simd::avx512}) {
    if (simd > best_simd()) continue;
    for (const ProductForm form : {ProductForm{}, {true, true, false}, {true, false, true}, {false, true, true}})
      for (Index rows = 1; rows <= 100; ++rows)
        for (const Index columns : {1, 2, 7, 8, 31})
          for (const Index depth : {1, 6})
            ASSERT_TRUE(agrees_with_loops<TypeParam>(rows, columns, depth, form, simd))
                << rows << " x " << columns << " x " << depth << " in " << static_cast<int>(simd) << " bytes";
  }
}

}  // namespace
}  // namespace tessolv
