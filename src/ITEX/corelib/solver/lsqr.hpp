// LSQR for the approximate inverses, which solve one small problem after another.
#pragma once

#include <span>
#include <vector>

#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/lsqr.h"

namespace tessolv::itex {

using RsInfoPtr = std::unique_ptr<rs_info, ReleaseWith<rs_info_free>>;

RsInfoPtr make_rs_info(Index n);

// The settings, the results of the last solve, and work vectors that are kept from one solve to the next.
class Lsqr {
 public:
  // Those of lsqr_init, but silent.
  lsqr_param param{.atol = 1e-8, .btol = 1e-8, .itnlim = 50};
  lsqr_output output{};

  // min ‖A·x − b‖ or min ‖Aᵀ·x − b‖, from x = 0.
  void solve(const smat& A, bool transposed, std::span<double> x, std::span<const double> b);
  // The same for the submatrix that rs describes.
  void solve(const smat& A, bool transposed, std::span<double> x, std::span<const double> b, const rs_info& rs);

 private:
  template <class Operator>
  void iterate(const Operator& A, bool transposed, std::span<double> x, std::span<const double> b);
  // From u = b divided by 2ᵉ, which x and the estimates are then in. False if b is a solution.
  template <class Operator>
  bool bidiagonalise(const Operator& A, bool transposed, std::span<double> x, int e);
  // x := x + along·w, unless x would not be finite, also when it is multiplied by 2ᵉ. False then, with x as it was.
  bool move(std::span<double> x, double along, int e);

  std::vector<double> u_, v_, w_, saved_;
};

}  // namespace tessolv::itex
