#include "solve/refinement.hpp"

#include <cstdlib>

#include "base/trace.hpp"
#include "solve/products.hpp"
#include "solve/vectors.hpp"

namespace tessolv {
namespace {

constexpr int forced_steps = 2;
constexpr int steps_of_grace = 3;         // in which the residual need not fall
constexpr double contraction = 0.9;       // what a step must leave of the residual, at most
constexpr double large_correction = 0.5;  // relative to the first solution

// 1-norms over all columns together.
struct Norms {
  double sumrhs, sumx;           // of b and of the first solution
  double sumres = 0, sumdx = 0;  // of the last step's residual and correction

  bool relative() const { return sumrhs != 0 && sumx != 0; }
  double error() const { return relative() ? sumdx / sumx : sumrhs; }

  void trace(double step, bool on) const {
    if (relative()) {
      wr_test_cgs_("(' ref_it:',f3.0,' rel res',e12.3,' rel err',e12.3)", {step, sumres / sumrhs, sumdx / sumx}, on);
    } else {
      wr_test_cgs_("(' ref_it:',f3.0,' sumdx,sumx',2e12.3)", {step, sumdx, sumx}, on);
      wr_test_cgs_("(' ref_it:',f3.0,' sumres,sumrhs',2e12.3)", {step, sumres, sumrhs}, on);
    }
  }
};

template <class T>
Refinement refine_values(const SolveContext& context, const InputMatrix& matrix, int max_steps, Index nb, const T* b,
                         T* x) {
  const SolveOptions& options = context.options;
  const Offset length = Offset{matrix.n()} * nb, last_step = std::abs(Offset{max_steps});
  const Magnitude kind = max_steps < 0 ? Magnitude::modulus : Magnitude::parts;
  T* const r = context.work.vectors.hold<T>(length);
  const auto norm = [&](const T* v) { return sum_over(options.threads, length, [=](Offset i) { return abs1(v[i]); }); };

  Norms norms{norm(b), norm(x)};
  double previous = norms.sumrhs;
  for (int k = 1;; ++k) {
    norms.sumres = twin_for<T>(amuxy_res_tessolv_, c_amuxy_res_tessolv_)(matrix, options, nb, x, b, r, kind);
    solve_tessolv_(context, nb, r, r);
    norms.sumdx = add_correction(options.threads, length, r, x, kind);
    norms.trace(k, options.trace);

    if (max_steps == 0 && k == forced_steps) return {k, Refinement::Stop::forced};
    if (k == 1 && norms.sumres > norms.sumrhs) {
      wr_test_cgs_("('*** warning ref_it:',f3.0,' sumres,sumrhs',2e12.3)", {1, norms.sumres, norms.sumrhs},
                   options.trace);
      previous = 2 * norms.sumres;
    }
    if (k == last_step) return {k, Refinement::Stop::done};
    if (contraction * previous > norms.sumres) {
      previous = norms.sumres;
    } else if (k > steps_of_grace || k > last_step) {
      return {k, norms.error() > large_correction ? Refinement::Stop::stalled : Refinement::Stop::done};
    }
  }
}

}  // namespace

Refinement refine(const SolveContext& context, const InputMatrix& matrix, int max_steps, Index nb, const void* b,
                  void* x) {
  return with_scalar(has_complex_values(matrix.type), [&]<class T>(T) {
    return refine_values(context, matrix, max_steps, nb, static_cast<const T*>(b), static_cast<T*>(x));
  });
}

}  // namespace tessolv
