// The weights with which the fine points take their values from strongly coupled coarse ones.
#include "ITEX/corelib/matrix/bmat.hpp"
#include "ITEX/corelib/solver/coarsening.hpp"

namespace tessolv::itex {
namespace {

// Turns the couplings of fine points into interpolation weights, by three methods. A_fc holds the
// couplings to coarse points, and A_ff, where it is used, those among the fine points. Row by row,
// an entry or block of A_fc counts as strong if it passes a threshold made of theta and eta for
// that row, and the strong ones receive weights in the same column. The functions at the end offer
// the methods to C callers through hand_over.
constexpr char source[] = "src/ITEX/corelib/amg_interpolation";

// Symmetric storage is refused because the loops below need all couplings of a row in that row.
bool are_fine_rows(const smat& A_ff, const smat& A_fc) {
  return A_ff.m == A_ff.n && A_ff.m == A_fc.m && !A_ff.sym && !A_ff.is_complex && !A_fc.is_complex;
}

struct SumsBySign {
  double negative = 0, positive = 0;

  void add(double value) { (value < 0 ? negative : positive) += value; }
};

// Dividing by the sum of the strong entries makes the weights of a row add up to 1, so constants
// are reproduced. For the entries −3, −1 and 0.5 with a threshold of 0.5, the sum is −4 and the
// weights are 0.75 and 0.25. A row without strong entries stays empty.
SmatPtr constant_interpolation(const smat& A_fc, const vec& eta, double theta) {
  TESSOLV_REQUIRE(source, !A_fc.is_complex && eta.n >= A_fc.m);
  log_debug(source, "Interpolation for exact constants ...");
  const auto fc = view(A_fc);
  SmatBuilder<> P({A_fc.m, A_fc.n}, A_fc.nnz);
  for (Index i = 0; i < A_fc.m; ++i, P.end_row()) {
    const auto is_strong = [&](Index k) { return -fc.a[k] > theta * eta.v[i]; };
    double strong = 0;
    for (Index k = fc.begin(i); k < fc.end(i); ++k) strong += is_strong(k) ? fc.a[k] : 0;
    for (Index k = fc.begin(i); k < fc.end(i); ++k) {
      if (is_strong(k)) P.add(fc.column(k), fc.a[k] / strong);
    }
  }
  return P.finish();
}

// The factor −D⁻¹·N·S⁻¹ that the weights of a block row share.
class BlockRowFactor {
 public:
  explicit BlockRowFactor(Index size)
      : D_(make_dmat(size, size)), N_(make_dmat(size, size)), S_(make_dmat(size, size)), work_(make_dmat(size, size)) {}

  // Null if D or S is singular. The result lasts until the next call.
  template <class IsStrong>
  const dmat* of_row(const bmat& ff, const bmat& fc, Index i, IsStrong is_strong) {
    for (dmat* sum : {D_.get(), N_.get(), S_.get()}) dmat_clear(sum);
    // D takes the diagonal block and N the other blocks of the row. N also receives the whole row
    // of A_fc, strong blocks included, while S sums just the strong ones.
    for (Index k = ff.ia[i]; k < ff.ia[i + 1]; ++k) add(block(ff, k), ff.ja[k] == i ? *D_ : *N_);
    for (Index k = fc.ia[i]; k < fc.ia[i + 1]; ++k) {
      add(block(fc, k), *N_);
      if (is_strong(block(fc, k))) add(block(fc, k), *S_);
    }
    // Both are inverted in place. A row without strong blocks leaves S at zero, which is singular,
    // and so ends here too.
    if (invert(*S_) != 0 || invert(*D_) != 0) return nullptr;
    dmat_matmul(D_.get(), N_.get(), work_.get());
    // N can take the result because the product before has already consumed it. For size 1 with D
    // = 4, N = −4 and S = −2 the factor is −0.5, and a strong coupling of −2 gets the weight 1.
    dmat_matmul(work_.get(), S_.get(), N_.get());
    dmat_scale_scalar(N_.get(), -1);
    return N_.get();
  }

 private:
  static void add(const dmat& term, dmat& sum) { dmat_add(&sum, &term); }

  DmatPtr D_, N_, S_, work_;
};

}  // namespace

SmatPtr standard_interpolation(const smat& A_ff, const smat& A_fc, const vec& eta, double theta_neg, double theta_pos) {
  TESSOLV_REQUIRE(source, are_fine_rows(A_ff, A_fc) && eta.n >= A_fc.m);
  const auto ff = view(A_ff), fc = view(A_fc);
  SmatBuilder<> P({A_fc.m, A_fc.n}, A_fc.nnz);
  for (Index i = 0; i < A_fc.m; ++i, P.end_row()) {
    // Each sign has its own threshold, and an entry equal to it is weak.
    const auto is_strong = [&](double a) { return a < 0 ? -a > theta_neg * eta.v[i] : a > theta_pos * eta.v[i]; };
    double diagonal = 0;
    SumsBySign all, strong;
    for (Index k = fc.begin(i); k < fc.end(i); ++k) {
      all.add(fc.a[k]);
      if (is_strong(fc.a[k])) strong.add(fc.a[k]);
    }
    for (Index k = ff.begin(i); k < ff.end(i); ++k) {
      if (ff.column(k) == i) {
        diagonal = ff.a[k];
      } else {
        all.add(ff.a[k]);
      }
    }

    // The strong negative couplings stand in for all negative ones. Weak positive ones go to the diagonal.
    const double alpha = strong.negative < 0 ? all.negative / strong.negative : 1;
    if (!(strong.positive > 0)) diagonal += all.positive;
    // This also catches a row without a stored diagonal. The row stays empty, and the loop header
    // still closes it.
    if (diagonal == 0) continue;
    for (Index k = fc.begin(i); k < fc.end(i); ++k) {
      // With a diagonal of 4, a strong −2 and other negative couplings of −2 in total, alpha is 2
      // and the weight 2·2/4 = 1. A strong positive coupling is added with weight 0.
      if (is_strong(fc.a[k])) P.add(fc.column(k), fc.a[k] < 0 ? -alpha * fc.a[k] / diagonal : 0);
    }
  }
  return P.finish();
}

SmatPtr block_interpolation(const smat& A_ff, const smat& A_fc, const vec& eta, double theta, Index block_size) {
  // eta holds one value for each block row here, not for each scalar row.
  TESSOLV_REQUIRE(source, are_fine_rows(A_ff, A_fc) && eta.n >= A_fc.m / block_size);
  log_debug(source, "AMG Block Interpolation ...");
  const BmatPtr ff = to_bmat(A_ff, block_size), fc = to_bmat(A_fc, block_size);
  const BmatPtr W = make_bmat(fc->m, fc->n, block_size, fc->nzb, false);
  BlockRowFactor factors(block_size);
  Index count = 0;
  // The row end is written in the loop header, so a row skipped by continue is closed as an empty
  // one.
  for (Index i = 0; i < fc->m; W->ia[++i] = count) {
    // The norm ignores signs, and a block that just reaches the threshold is strong, unlike in the
    // scalar methods.
    const auto is_strong = [&](const dmat& coupling) { return dmat_inf_norm(&coupling) >= theta * eta.v[i]; };
    const dmat* const factor = factors.of_row(*ff, *fc, i, is_strong);
    if (!factor) {
      log_warning("No interpolation block in row %3d.", i);
      continue;
    }
    for (Index k = fc->ia[i]; k < fc->ia[i + 1]; ++k) {
      const dmat coupling = block(*fc, k);
      if (!is_strong(coupling)) continue;
      // The product goes straight into the next unused block of W, so count may advance only
      // afterwards.
      dmat weight = block(*W, count);
      dmat_matmul(factor, &coupling, &weight);
      W->ja[count++] = fc->ja[k];
    }
  }
  // W was allocated for all blocks of fc; the count is cut to those filled before the conversion
  // reads it.
  W->nzb = count;
  return to_smat(*W, 0);
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

smat* rs_standard_interpolation(const smat* A_ff, const smat* A_fc, const vec* eta, double theta_neg,
                                double theta_pos) {
  return hand_over([&] { return standard_interpolation(*A_ff, *A_fc, *eta, theta_neg, theta_pos); });
}

smat* exact_constant_interpolation(const smat*, const smat* A_fc, const vec* eta, double theta) {
  return hand_over([&] { return constant_interpolation(*A_fc, *eta, theta); });
}

smat* amg_block_interpolation(const smat* A_ff, const smat* A_fc, const vec* eta, double theta, int block_size) {
  // A block size below 1 counts as 1, which also keeps the division in the size check valid.
  return hand_over([&] { return block_interpolation(*A_ff, *A_fc, *eta, theta, std::max(block_size, 1)); });
}
