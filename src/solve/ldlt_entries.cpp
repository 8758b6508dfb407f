// The C entries that solve with an L·D·Lᵀ factor in the caller's arrays. Its Bunch–Kaufman blocks are in LAPACK's
// product form, not in the library's own, so they go to the dense block solves.
#include <cstdlib>
#include <numeric>
#include <vector>

#include "base/failure.hpp"
#include "dense/pivots.hpp"
#include "solve/panel_kernels.hpp"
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

  CallersLdlt(BlockSolves solves, Arrays factor, T* rhs) : solves_(solves), factor_(factor), y_{rhs, 1} {}

  void solve(int nsuper, int npart, const int* ddist, int solpart) {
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
  void forward(int first, int last) {
    for (int s = first; s <= last; ++s) {
      load(s);
      for_each_interchange(interchanges_, exchange());
      solve_block(solves_.forward);
      kernels_.push(below(), rows_.data(), first_, y_);
    }
  }

  void backward(int s) {
    load(s);
    solve_block(solves_.diagonal);
    kernels_.pull(below(), rows_.data(), first_, y_, false);
    solve_block(solves_.backward);
    for_each_interchange_reversed(interchanges_, exchange());
  }

  // Makes s the current supernode. The interchanges of diagonal pivoting come before the block solves, which see none.
  void load(int s) {
    first_ = factor_.xsuper[s - 1] - 1;
    const int width = factor_.xsuper[s] - 1 - first_, start = factor_.xlnz[first_], next = factor_.xlnz[first_ + 1];
    panel_ = {factor_.lnz + std::abs(start) - 1, std::abs(next) - (start < 0 ? 1 : start), width};

    rows_.clear();
    for (int i = width; i < panel_.rows; ++i) rows_.push_back(factor_.lindx[factor_.xlindx[s - 1] - 1 + i] - 1);
    ipiv_.assign(factor_.pivot + first_, factor_.pivot + first_ + width);
    interchanges_.clear();
    if (!factor_.diagpiv) return;
    for (int k = 0; k + 1 < width; ++k) interchanges_.push_back(std::abs(ipiv_[k]) - 1);
    std::iota(ipiv_.begin(), ipiv_.end(), 1);
  }

  auto exchange() const {
    return [y = y_.row(first_)](Index k, Index p) { std::swap(y[k], y[p]); };
  }
  DenseView<const T> below() const { return panel_.row_range(panel_.columns, panel_.rows - panel_.columns); }
  void solve_block(BlockSolve* piece) const {
    const int one = 1;
    int info = 0;
    piece("l", &panel_.columns, &one, panel_.data, &panel_.stride, ipiv_.data(), y_.row(first_), &panel_.columns,
          &info);
  }

  const BlockSolves solves_;
  const Arrays factor_;
  const Sides<T> y_;
  const PanelKernels<T> kernels_ = PanelKernels<T>::for_one_side();

  // The current supernode. Only ipiv_ counts from 1.
  Index first_ = 0;
  DenseView<const T> panel_;
  std::vector<Index> rows_, ipiv_, interchanges_;
};

}  // namespace

void blkldlslvs1ooc1_tessolv_(const int*, const int*, const int*, const int*, const int* nsuper, const int*,
                              const int* xsuper, const int* xlindx, const int* lindx, const int* xlnz,
                              const double* lnz, const int* pivot, double* rhs, double*, const int*, const int*,
                              const int*, const int*, const int* diagpiv, const int* npart, const int* ddist,
                              const int*, const int* solpart, int*) {
  CallersLdlt<double> factor({dsytrs_bklfw_noscal_tessolv_, dsytrs_bkl_scal_tessolv_, dsytrs_bklbw_tessolv_},
                             {xsuper, xlindx, lindx, xlnz, lnz, pivot, *diagpiv != 0}, rhs);
  or_abort([&] { factor.solve(*nsuper, *npart, ddist, *solpart); });
}

void blkldlslvs1ooc1_32tessolv_(const int*, const int*, const int*, const int*, const int* nsuper, const int*,
                                const int* xsuper, const int* xlindx, const int* lindx, const int* xlnz,
                                const float* lnz, const int* pivot, float* rhs, float*, const int*, const int*,
                                const int*, const int*, const int* diagpiv, const int* npart, const int* ddist,
                                const int*, const int* solpart, int*) {
  CallersLdlt<float> factor({ssytrs_bklfw_noscal_tessolv_, ssytrs_bkl_scal_tessolv_, ssytrs_bklbw_tessolv_},
                            {xsuper, xlindx, lindx, xlnz, lnz, pivot, *diagpiv != 0}, rhs);
  or_abort([&] { factor.solve(*nsuper, *npart, ddist, *solpart); });
}
