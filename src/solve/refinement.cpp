#include "solve/refinement.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "base/trace.hpp"
#include "solve/products.hpp"
#include "solve/vectors.hpp"

namespace tessolv {
namespace {

using Stop = Refinement::Stop;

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

// The rules on the residuals and the corrections that end the steps.
class StoppingRules {
 public:
  StoppingRules(int max_steps, const Norms& norms, bool trace)
      : max_steps_(max_steps), last_step_(std::abs(Offset{max_steps})), norms_(norms), trace_(trace) {}

  // After step k: nothing if another is to follow.
  std::optional<Stop> operator()(int k) {
    if (max_steps_ == 0 && k == forced_steps) return Stop::forced;
    if (k == 1 && norms_.sumres > norms_.sumrhs) {
      wr_test_cgs_("('*** warning ref_it:',f3.0,' sumres,sumrhs',2e12.3)", {1, norms_.sumres, norms_.sumrhs}, trace_);
      previous_ = 2 * norms_.sumres;
    }
    if (k == last_step_) return Stop::done;
    if (contraction * previous_ > norms_.sumres) {
      previous_ = norms_.sumres;
    } else if (k > steps_of_grace || k > last_step_) {
      return norms_.error() > large_correction ? Stop::stalled : Stop::done;
    }
    return {};
  }

 private:
  const int max_steps_;
  const Offset last_step_;
  const Norms& norms_;
  const bool trace_;
  double previous_ = norms_.sumrhs;
};

// The finite iterate with the smallest residual so far, to fall back on if x leaves the finite numbers. A residual
// that is not a number counts as infinite, and of equal ones the later iterate is kept.
template <class T>
class BestIterate {
 public:
  explicit BestIterate(T* room) : room_(room) {}

  // Where the current iterate, whose residual is `sumres`, is to be kept; null if it need not be.
  T* place_for(double sumres) {
    const double rank = std::isnan(sumres) ? std::numeric_limits<double>::infinity() : sumres;
    if (rank > least_) return nullptr;
    least_ = rank;
    return room_;
  }

  void restore(int threads, Offset length, T* x) const { copy_vector(threads, length, room_, x); }

 private:
  T* const room_;
  double least_ = std::numeric_limits<double>::infinity();
};

// Once x is not finite, no step makes it finite again, so the steps end there. With b not finite, x never was, and
// that is no failure: such a refinement keeps no iterate and runs by the rules alone.
template <class T>
Refinement refine_values(const SolveContext& context, const InputMatrix& matrix, int max_steps, Index nb, const T* b,
                         T* x) {
  const SolveOptions& options = context.options;
  const Offset length = Offset{matrix.n()} * nb;
  const Magnitude kind = max_steps < 0 ? Magnitude::modulus : Magnitude::parts;
  T* const r = context.work.vectors.hold<T>(2 * length);

  const CheckedNorm rhs = checked_norm(options.threads, length, b);
  const bool watched = rhs.finite;

  Norms norms{rhs.sum, checked_norm(options.threads, length, x).sum};
  StoppingRules rules(max_steps, norms, options.trace);
  BestIterate<T> best(r + length);
  const Places places = places_of(context, nb, b, x);
  for (int k = 1;; ++k) {
    norms.sumres = twin_for<T>(amuxy_res_tessolv_, c_amuxy_res_tessolv_)(matrix, options, nb, x, b, r, kind);
    T* const kept = watched ? best.place_for(norms.sumres) : nullptr;
    solve_tessolv_(context, nb, r, r, &places);
    const CheckedNorm correction = add_correction(options.threads, length, r, x, kind, kept);
    norms.sumdx = correction.sum;
    norms.trace(k, options.trace);

    const std::optional<Stop> stop = rules(k);
    if (watched && !correction.finite) {
      best.restore(options.threads, length, x);
      return {.steps = k, .stop = stop.value_or(Stop::done), .diverged = true};
    }
    if (stop) return {k, *stop};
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
