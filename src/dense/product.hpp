// The product that every supernodal update comes down to, C −= A·Bᵀ or A·Bᴴ, for float, double and Complex.
//
// Most such products are small. BLAS takes a lock and copies both operands for each, so those are formed here in
// register tiles, straight from the panels. Call it inside run_team or under a SerialBlas.
#pragma once

#include "base/simd.hpp"
#include "dense/view.hpp"

namespace tessolv {

struct ProductForm {
  bool conjugate = false;  // Bᴴ in place of Bᵀ
  bool overwrite = false;  // C is taken as zero, and not read
  bool lower = false;      // only the entries on and below C's diagonal matter; the others may or may not be written
};

// A has at least one column.
template <class T>
void subtract_product(ConstView<T> a, ConstView<T> b, DenseView<T> c, ProductForm form = {}, Simd simd = best_simd());

}  // namespace tessolv
