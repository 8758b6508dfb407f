// The C entries that solve with an L·D·Lᵀ factor in the caller's arrays. Its Bunch–Kaufman blocks are in LAPACK's
// product form, not in the library's own, so they go to the dense block solves; the rest are plain loops that subtract
// one product at a time. They work in the caller's arrays alone and allocate nothing, so nothing can stop them.
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "dense/view.hpp"
#include "tessolv/kernels/dense.h"
#include "tessolv/kernels/solve.h"

using namespace tessolv;

namespace {

template <class T>
class CallersLdlt {
 public:
  using BlockSolve = std::conditional_t<std::is_same_v<T, float>, tessolv_block_solve_32, tessolv_block_solve>;
  struct BlockSolves {
    BlockSolve *forward, *diagonal, *backward;
  };
  struct Arrays {
    const int *xsuper, *xlindx, *lindx, *xlnz;
    const T* lnz;
    const int* pivot;
    bool diagpiv;
  };

  CallersLdlt(BlockSolves solves, Arrays factor, T* rhs) : solves_(solves), factor_(factor), y_(rhs) {}

  void solve(int nsuper, int npart, const int* ddist, int solpart) const {
    if (nsuper < 1) return;
    if (solpart < 2) {
      for (Offset p = npart - 1; p >= 0; --p) forward(ddist[2 * p], ddist[2 * p + 1]);
      for (int p = 0; p + 1 < npart; ++p) forward(ddist[2 * p + 1] + 1, ddist[2 * p + 2] - 1);
      forward(ddist[Offset{2} * npart], ddist[Offset{2} * npart + 1]);
    }
    if (solpart == 1) return;
    for (int s = nsuper; s >= 1; --s) backward(s);
  }

 private:
  struct Supernode {
    Index first;               // its first column, counted from 0
    DenseView<const T> panel;  // the diagonal block, and L21 below it
    const int* rows;           // the panel's rows, counted from 1: the supernode's own columns come first
    const int* pivot;          // the interchanges of the diagonal block, counted from 1 within it

    Index width() const { return panel.columns; }
  };

  // The interchanges of diagonal pivoting come before the whole triangle, L11 as well as L21.
  void forward(int first, int last) const {
    for (int s = first; s <= last; ++s) {
      const Supernode node = supernode(s);
      if (factor_.diagpiv) {
        for (Index k = 0; k + 1 < node.width(); ++k) exchange(node, k);
        for (Index j = 0; j < node.width(); ++j) eliminate(node, j, j + 1);
      } else {
        solve_block(solves_.forward, node);
        for (Index j = 0; j < node.width(); ++j) eliminate(node, j, node.width());
      }
    }
  }

  void backward(int s) const {
    const Supernode node = supernode(s);
    if (factor_.diagpiv) {
      for (Index j = 0; j < node.width(); ++j) y_[node.first + j] /= node.panel(j, j);
      for (Index j = node.width() - 1; j >= 0; --j) gather(node, j, j + 1);
      for (Index k = node.width() - 2; k >= 0; --k) exchange(node, k);
    } else {
      solve_block(solves_.diagonal, node);
      for (Index j = node.width() - 1; j >= 0; --j) gather(node, j, node.width());
      solve_block(solves_.backward, node);
    }
  }

  // s counts from 1.
  Supernode supernode(int s) const {
    const Index first = factor_.xsuper[s - 1] - 1, width = factor_.xsuper[s] - 1 - first;
    const int start = factor_.xlnz[first], next = factor_.xlnz[first + 1];
    return {first,
            {factor_.lnz + std::abs(start) - 1, std::abs(next) - (start < 0 ? 1 : start), width},
            factor_.lindx + factor_.xlindx[s - 1] - 1,
            factor_.pivot + first};
  }

  T& y(const Supernode& node, Index i) const { return y_[node.rows[i] - 1]; }

  // y(rows(i)) −= P(i, j)·y(first + j) for the rows i ≥ from
  void eliminate(const Supernode& node, Index j, Index from) const {
    const T known = y_[node.first + j];
    for (Index i = from; i < node.panel.rows; ++i) y(node, i) -= node.panel(i, j) * known;
  }

  // y(first + j) −= P(i, j)·y(rows(i)) for the rows i ≥ from
  void gather(const Supernode& node, Index j, Index from) const {
    T& own = y_[node.first + j];
    for (Index i = from; i < node.panel.rows; ++i) own -= node.panel(i, j) * y(node, i);
  }

  // The interchange of step k of diagonal pivoting.
  void exchange(const Supernode& node, Index k) const {
    const Index p = std::abs(node.pivot[k]) - 1;
    if (p != k) std::swap(y_[node.first + k], y_[node.first + p]);
  }

  void solve_block(BlockSolve* piece, const Supernode& node) const {
    const int one = 1;
    int info = 0;
    piece("l", &node.panel.columns, &one, node.panel.data, &node.panel.stride, node.pivot, y_ + node.first,
          &node.panel.columns, &info);
  }

  const BlockSolves solves_;
  const Arrays factor_;
  T* const y_;
};

}  // namespace

void blkldlslvs1ooc1_tessolv_(const int*, const int*, const int*, const int*, const int* nsuper, const int*,
                              const int* xsuper, const int* xlindx, const int* lindx, const int* xlnz,
                              const double* lnz, const int* pivot, double* rhs, double*, const int*, const int*,
                              const int*, const int*, const int* diagpiv, const int* npart, const int* ddist,
                              const int*, const int* solpart, int*) {
  CallersLdlt<double> factor({dsytrs_bklfw_noscal_tessolv_, dsytrs_bkl_scal_tessolv_, dsytrs_bklbw_tessolv_},
                             {xsuper, xlindx, lindx, xlnz, lnz, pivot, *diagpiv != 0}, rhs);
  factor.solve(*nsuper, *npart, ddist, *solpart);
}

void blkldlslvs1ooc1_32tessolv_(const int*, const int*, const int*, const int*, const int* nsuper, const int*,
                                const int* xsuper, const int* xlindx, const int* lindx, const int* xlnz,
                                const float* lnz, const int* pivot, float* rhs, float*, const int*, const int*,
                                const int*, const int*, const int* diagpiv, const int* npart, const int* ddist,
                                const int*, const int* solpart, int*) {
  CallersLdlt<float> factor({ssytrs_bklfw_noscal_tessolv_, ssytrs_bkl_scal_tessolv_, ssytrs_bklbw_tessolv_},
                            {xsuper, xlindx, lindx, xlnz, lnz, pivot, *diagpiv != 0}, rhs);
  factor.solve(*nsuper, *npart, ddist, *solpart);
}
