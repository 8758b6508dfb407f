// Functions of the small dense blocks of a symmetric block-diagonal matrix.
#include <vector>

#include "ITEX/corelib/matrix/dmat.hpp"
#include "tessolv/itex/smat_filter.h"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/smat_utils";

// The order of the block that begins at row `first`. Each of its rows must run from the diagonal to the block's end.
Index block_order(const PatternView& a, Index first) {
  const Index order = a.length(first), end = first + order;
  bool block_is_dense = order > 0 && end <= a.rows;
  for (Index i = first; block_is_dense && i < end; ++i) {
    block_is_dense = a.length(i) == end - i && a.column(a.begin(i)) == i && a.column(a.end(i) - 1) == end - 1;
  }
  TESSOLV_REQUIRE(source, block_is_dense);
  return order;
}

// A copy of BD in which transform(block), which returns LAPACK's info, has changed each block; null if it fails.
template <class Transform>
SmatPtr map_blocks(const smat& BD, Transform&& transform) {
  TESSOLV_REQUIRE(source, !BD.is_complex);
  SmatPtr R = copy_of(BD);
  std::vector<double> work;
  for (Index first = 0, order; first < R->m; first += order) {
    order = block_order(pattern(*R), first);
    work.resize(static_cast<std::size_t>(order) * order);
    dmat packed{order, order, R->a + R->ia[first]}, full{order, order, work.data()};
    dmat_copy_to_full_from_sym(&full, &packed);
    if (transform(transposed(full)) != 0) {
      log_error("Diagonal block at row %d is singular.", first);
      return nullptr;
    }
    dmat_copy_to_sym_from_full(&packed, &full);
  }
  return R;
}

// B := B^(−1/2) = Q·√Λ·Qᵀ, where B⁻¹ = Q·Λ·Qᵀ.
class InverseRoot {
 public:
  int operator()(DenseView<double> b) {
    const Index n = b.rows;
    roots_.resize(n);
    vectors_.resize(static_cast<std::size_t>(n) * n);
    const DenseView q(vectors_.data(), n, n);
    if (const int info = lapack::invert_symmetric(b, scratch_)) return info;
    if (const int info = lapack::symmetric_eigenpairs(b, roots_.data(), q, scratch_)) return info;
    for (double& root : roots_) root = std::sqrt(root);
    for (Index j = 0; j < n; ++j) {
      std::ranges::fill(b.column(j), 0.0);
      for (Index k = 0; k < n; ++k) axpy(roots_[k] * q(j, k), q.column(k), b.column(j));
    }
    return 0;
  }

 private:
  lapack::Scratch scratch_;
  std::vector<double> roots_, vectors_;
};

}  // namespace

smat* smat_get_sym_block_diag(const smat* A) {
  TESSOLV_REQUIRE(source, A->sym);
  TESSOLV_REQUIRE(source, !A->is_complex);
  return hand_over([&] {
    constexpr Index order = 5;
    SmatPtr BD = copy_of(*A);
    keep_if(*BD, [](Index i, Index j, Index) { return j / order <= i / order; });
    resize_entries(*BD, BD->nnz);
    return BD;
  });
}

smat* smat_inv_sym_block_diag(const smat* BD) {
  lapack::Scratch scratch;
  const auto invert_block = [&](DenseView<double> block) { return lapack::invert_symmetric(block, scratch); };
  return hand_over([&] { return map_blocks(*BD, invert_block); });
}

smat* smat_invroot_sym_block_diag(const smat* BD) {
  TESSOLV_REQUIRE(source, BD->sym);
  return hand_over([&] { return map_blocks(*BD, InverseRoot()); });
}
