// All right-hand sides advance together, each with its own scalars, and the worst one decides when to stop. A column
// that has no residual left is frozen: its vectors are zero from then on, and no test looks at it.
#include "solve/iteration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "base/config.hpp"
#include "base/trace.hpp"
#include "solve/products.hpp"
#include "solve/vectors.hpp"

namespace tessolv {
namespace {

using Code = IterationCode;
using Verdict = std::optional<Code>;  // nothing while the iteration goes on

constexpr double divergence_bound = 10000;
constexpr double largest_quotient = 1e15, smallest_beta = 1e-45, smallest_alpha = 1e-10;
constexpr double orthogonal = 0x1p-26;  // √ε: the cosine below which a shadow vector is as good as orthogonal to r
// The 32-bit Linux build takes the unit of the x87's extended precision.
constexpr double cg_epsilon = sizeof(void*) == 4 && !macos_variant ? 0x1p-63 : 0x1p-52;

// The stopping tests on μ, the size of a step relative to the first solution.
class StoppingTests {
 public:
  explicit StoppingTests(const IterationSettings& settings) : settings_(settings) {}

  Verdict operator()(double mu, int count, bool at_checkpoint) {
    if (mu < settings_.tolerance) return Code::converged;
    if (!(mu <= divergence_bound)) return Code::diverged;
    best_ = std::min(best_, mu);
    if (at_checkpoint && best_ > std::sqrt(settings_.tolerance)) return Code::stagnated;
    if (count >= settings_.budget) return Code::out_of_budget;
    return {};
  }

 private:
  const IterationSettings& settings_;
  double best_ = divergence_bound;
};

// A·X = B with its preconditioner M, and the columns that are still being iterated.
template <class T>
class PreconditionedSystem {
 protected:
  // `blocks` work blocks of n × nb values are set aside.
  PreconditionedSystem(const SolveContext& context, const InputMatrix& matrix, const IterationSettings& settings,
                       Index nb, const T* b, T* x, int blocks)
      : context(context),
        matrix(matrix),
        settings(settings),
        threads(context.options.threads),
        nb(nb),
        n(matrix.n()),
        b(b),
        x(x),
        nu(nb),
        live(nb, true),
        blocks_(context.work.vectors.hold<T>((blocks + 2) * n * nb)),
        first_(blocks_ + blocks * n * nb),
        places_(places_of(context, nb, b, x)) {
    for (Index k = 0; k < nb; ++k) nu[k] = squared_norm(threads, n, x + k * n);
    copy_vector(threads, n * nb, x, first_);
  }

  // A column that has converged to a larger residual than the first solution's takes the first solution back: an
  // iteration may end wrong, after a breakdown that no test saw, but never worse off than it began.
  IterationResult keep_the_better(IterationResult result) const {
    if (result.code != IterationCode::converged) return result;
    T* const r = first_ + n * nb;
    form_residual(matrix, context.options, nb, first_, b, r, Magnitude::parts);
    std::vector<double> first(nb);
    for (Index k = 0; k < nb; ++k) first[k] = checked_norm(threads, n, r + k * n).sum;
    residual(r);
    for (Index k = 0; k < nb; ++k) {
      const CheckedNorm last = checked_norm(threads, n, r + k * n);
      if (!last.finite || last.sum > first[k]) copy_vector(threads, n, first_ + k * n, x + k * n);
    }
    return result;
  }

  T* block(int number) const { return blocks_ + number * n * nb; }
  void multiply(const T* from, T* to) const {
    twin_for<T>(amuxy_tessolv_, c_amuxy_tessolv_)(matrix, context.options, nb, from, to);
  }
  void residual(T* to) const { form_residual(matrix, context.options, nb, x, b, to, Magnitude::parts); }
  void precondition(const T* from, T* to) const { solve_tessolv_(context, nb, from, to, &places_); }

  bool is_zero(Index k, const T* v) const {
    return std::all_of(v + k * n, v + (k + 1) * n, [](T value) { return value == T{}; });
  }

  // Freezes the columns in which `r` is zero.
  void freeze_solved(const T* r) {
    for (Index k = 0; k < nb; ++k) live[k] = !is_zero(k, r);
  }

  // max ‖v_k‖ / ‖x0_k‖ over the live columns; not a number if any of them is not.
  double measure(const T* v) const {
    double worst = 0;
    for (Index k = 0; k < nb; ++k) {
      const double quotient = live[k] ? squared_norm(threads, n, v + k * n) / nu[k] : 0;
      if (std::isnan(quotient) || quotient > worst) worst = quotient;
    }
    return std::sqrt(worst);
  }

  // Whether column k, with this preconditioned residual, may survive a breakdown as solved.
  bool is_solved(Index k, const T* r) const {
    return std::sqrt(squared_norm(threads, n, r + k * n)) <= settings.tolerance * std::sqrt(nu[k]);
  }

  void freeze(Index k, std::initializer_list<T*> vectors) {
    live[k] = false;
    for (T* const v : vectors) clear_vector(threads, n, v + k * n);
  }

  void trace(std::string_view format, std::initializer_list<double> values) const {
    wr_test_cgs_(format, values, context.options.trace);
  }

  const SolveContext& context;
  const InputMatrix& matrix;
  const IterationSettings& settings;
  const int threads;
  const Index nb;
  const Offset n;
  const T* const b;
  T* const x;
  std::vector<double> nu;  // ‖x0_k‖²
  std::vector<bool> live;

 private:
  T* const blocks_;
  T* const first_;       // the first solution, and then a block for its residual
  const Places places_;  // of the system, at which its residuals are solved
};

// Conjugate gradients squared on M⁻¹·A·x = M⁻¹·b. No inner product conjugates.
template <class T>
class Cgs : PreconditionedSystem<T> {
  using System = PreconditionedSystem<T>;
  using System::b, System::x, System::n, System::nb, System::live, System::threads, System::settings;

 public:
  Cgs(const SolveContext& context, const InputMatrix& matrix, const IterationSettings& settings, Index nb, const T* b,
      T* x)
      : System(context, matrix, settings, nb, b, x, 6), columns_(nb) {}

  IterationResult run() { return this->keep_the_better(steps()); }

 private:
  IterationResult steps() {
    if (const std::optional<IterationResult> result = start()) return *result;
    twin_for<T>(cgs_i_, c_cgs_i_)(*this);
    StoppingTests tests(settings);
    for (int count = 1;; ++count) {
      if (const Verdict breakdown = twin_for<T>(cgs_a_, c_cgs_a_)(*this, count == 1)) return {*breakdown, count};
      apply(p_, v_);
      if (const Verdict breakdown = twin_for<T>(cgs_b_, c_cgs_b_)(*this)) return {*breakdown, count};
      // The step is one of x, and the first solution is as far from x's units as the factor from the matrix's.
      const double mu = std::ldexp(this->measure(v_), this->context.units_apart);
      this->trace(is_complex<T> ? "(' cgs-iteration:',f3.0,e12.3)" : "(' cgs-iteration:',f4.0,e12.3)",
                  {1.0 * count, mu});
      if (const Verdict verdict = tests(mu, count, count == settings.checkpoint)) return {*verdict, count};
      apply(v_, product_);
      add_multiple(threads, n * nb, -1, product_, r_);
    }
  }

  template <class>
  friend class Cgs;
  static void cgs_i_(Cgs<double>& cgs) { cgs.choose_shadows(); }
  static Verdict cgs_a_(Cgs<double>& cgs, bool first) { return cgs.update_direction(first); }
  static Verdict cgs_b_(Cgs<double>& cgs) { return cgs.take_step(); }
  static void c_cgs_i_(Cgs<Complex>& cgs) { cgs.choose_shadows(); }
  static Verdict c_cgs_a_(Cgs<Complex>& cgs, bool first) { return cgs.update_direction(first); }
  static Verdict c_cgs_b_(Cgs<Complex>& cgs) { return cgs.take_step(); }

  struct Column {
    const T* shadow;
    T rho, beta;
  };

  // to := M⁻¹·A·from
  void apply(const T* from, T* to) const {
    this->multiply(from, product_);
    this->precondition(product_, to);
  }

  // Forms the first residual, and returns a result if that settles the matter.
  std::optional<IterationResult> start() {
    if constexpr (is_complex<T> && !macos_variant) {
      // From x = 0, whose preconditioned residual is the first solution.
      copy_vector(threads, n * nb, x, r_);
      clear_vector(threads, n * nb, x);
      this->freeze_solved(r_);
    } else {
      this->residual(r_);
      this->precondition(r_, r_);
      this->freeze_solved(r_);
      const double mu = this->measure(r_);
      this->trace("(' cgs-init:',f4.0,2(e12.3))", {0, mu, settings.tolerance});
      if (!std::isfinite(mu)) return IterationResult{Code::diverged, 0};
      if (mu < settings.tolerance) {
        add_multiple(threads, n * nb, 1, r_, x);
        return IterationResult{Code::converged, 1};
      }
    }
    return {};
  }

  // Clears p and q and chooses the shadow vectors. One that is orthogonal to r would stop the iteration before it has
  // begun, and one nearly so, whose (r, shadow) is lost among the rounding errors of M⁻¹·A, would send it astray;
  // conj(r) is neither.
  void choose_shadows() {
    clear_vector(threads, n * nb, p_);
    clear_vector(threads, n * nb, q_);
    for (Index k = 0; k < nb; ++k) {
      const T* const r = r_ + k * n;
      T* const own = own_shadow_ + k * n;
      if (macos_variant) copy_vector(threads, n, r, own);
      columns_[k].shadow = macos_variant ? own : b + k * n;
      if (live[k] && nearly_orthogonal(r, columns_[k].shadow)) {
        for_each_element(threads, n, [=](Offset i) { own[i] = conj_if(r[i]); });
        columns_[k].shadow = own;
      }
    }
  }

  // |(u, v)| ≤ √ε·‖u‖·‖v‖, so that the angle between u and conj(v) is within √ε of a right one.
  bool nearly_orthogonal(const T* u, const T* v) const {
    const double product = std::abs(dot(threads, n, u, v));
    return product <= orthogonal * std::sqrt(squared_norm(threads, n, u)) * std::sqrt(squared_norm(threads, n, v));
  }

  // β := ρ/ρ_old and p := r + β·(2q + β·p)
  Verdict update_direction(bool first) {
    return for_each_live([&](Column& column, Offset at) -> Verdict {
      const T *const r = r_ + at, *const q = q_ + at;
      T* const p = p_ + at;
      const T rho_old = std::exchange(column.rho, dot(threads, n, r, column.shadow));
      if (!first) {
        if (std::abs(column.rho) > largest_quotient * std::abs(rho_old)) return Code::beta_too_large;
        column.beta = divide(column.rho, rho_old);
        if (std::abs(column.beta) < smallest_beta) return Code::beta_too_small;
      }
      for_each_element(threads, n,
                       [=, beta = column.beta](Offset i) { p[i] = r[i] + beta * (2.0 * q[i] + beta * p[i]); });
      return {};
    });
  }

  // α := ρ/σ, q := u − α·v and x := x + s, where u = r + β·q and s = α·(2u − α·v). The step s replaces v.
  Verdict take_step() {
    return for_each_live([&](const Column& column, Offset at) -> Verdict {
      const T* const r = r_ + at;
      T *const q = q_ + at, *const v = v_ + at, *const solution = x + at;
      // σ is formed through M⁻¹·A, so α is weighed at the units of the factor's values.
      const T sigma = dot(threads, n, v, column.shadow);
      const int apart = this->context.units_apart;
      if (std::ldexp(std::abs(column.rho), apart) > largest_quotient * std::abs(sigma)) return Code::alpha_too_large;
      const T alpha = divide(column.rho, sigma), beta = column.beta;
      if (std::ldexp(std::abs(alpha), apart) < smallest_alpha) return Code::alpha_too_small;
      for_each_element(threads, n, [=](Offset i) {
        const T u = r[i] + beta * q[i], t = alpha * v[i];
        q[i] = u - t;
        v[i] = alpha * (2.0 * u - t);
        solution[i] += v[i];
      });
      return {};
    });
  }

  // Runs a step on each live column, up to the first breakdown in one that is not solved.
  template <class Step>
  Verdict for_each_live(Step&& step) {
    for (Index k = 0; k < nb; ++k) {
      const Verdict breakdown = live[k] ? step(columns_[k], k * n) : Verdict{};
      if (!breakdown) continue;
      if (!this->is_solved(k, r_)) return breakdown;
      this->freeze(k, {p_, v_});
    }
    return {};
  }

  T* const r_ = this->block(0);  // the preconditioned residual
  T* const p_ = this->block(1);
  T* const q_ = this->block(2);
  T* const v_ = this->block(3);
  T* const product_ = this->block(4);
  T* const own_shadow_ = this->block(5);
  std::vector<Column> columns_;
};

// Preconditioned conjugate gradients. Its count starts at 1, and is 0 if every column ends with no residual at all.
class Cg : PreconditionedSystem<double> {
 public:
  Cg(const SolveContext& context, const InputMatrix& matrix, const IterationSettings& settings, Index nb,
     const double* b, double* x)
      : PreconditionedSystem(context, matrix, settings, nb, b, x, 4), rho_(nb) {}

  IterationResult run() { return keep_the_better(steps()); }

 private:
  IterationResult steps() {
    residual(r_);
    freeze_solved(r_);
    clear_vector(threads, n * nb, p_);
    double largest = 0;
    for (const double value : nu) largest = std::max(largest, value);
    trace("(' cg-iteration:',2e12.3)", {settings.tolerance, std::sqrt(largest)});

    StoppingTests tests(settings);
    for (int count = 1;;) {
      precondition(r_, z_);
      cgstep1_();
      multiply(p_, q_);
      if (const Verdict breakdown = cgstep2_()) return {*breakdown, count};
      const bool finished = std::find(live.begin(), live.end(), true) == live.end();
      count = finished && !residual_left_ ? 0 : count + 1;
      const double mu = measure(z_);
      trace("(' cg-iteration:',f4.0,e12.3)", {1.0 * count, mu});
      if (finished) return {Code::converged, count};
      if (const Verdict verdict = tests(mu, count, count >= settings.checkpoint)) return {*verdict, count};
    }
  }

  // ρ := (z, r) and p := z + (ρ/ρ_old)·p
  void cgstep1_() {
    for (Index k = 0; k < nb; ++k) {
      if (!live[k]) continue;
      const double rho_old = std::exchange(rho_[k], dot(threads, n, z_ + k * n, r_ + k * n));
      scale_and_add(threads, n, rho_old != 0 ? rho_[k] / rho_old : 1, p_ + k * n, z_ + k * n);
    }
  }

  // α := ρ/(p, q), x := x + α·p and r := r − α·q
  Verdict cgstep2_() {
    for (Index k = 0; k < nb; ++k) {
      if (!live[k]) continue;
      // Where A is 2^units_apart times the factor's values, (p, A·p) is about that much more than ρ = (M⁻¹·r, r).
      const double curvature = dot(threads, n, p_ + k * n, q_ + k * n);
      if (std::ldexp(100 * cg_epsilon * std::abs(rho_[k]), context.units_apart) >= std::abs(curvature)) {
        if (!is_solved(k, z_)) return Code::alpha_too_large;
        residual_left_ = residual_left_ || !is_zero(k, r_);
        freeze(k, {r_, p_});
      } else {
        const double alpha = rho_[k] / curvature;
        add_multiple(threads, n, alpha, p_ + k * n, x + k * n);
        add_multiple(threads, n, -alpha, q_ + k * n, r_ + k * n);
      }
    }
    return {};
  }

  double* const r_ = block(0);  // b − A·x
  double* const z_ = block(1);  // M⁻¹·r
  double* const p_ = block(2);
  double* const q_ = block(3);  // A·p
  std::vector<double> rho_;
  bool residual_left_ = false;  // in a column that a breakdown froze
};

IterationResult c_pre_cgs_tessolv_(const SolveContext& context, const InputMatrix& matrix,
                                   const IterationSettings& settings, Index nb, const void* b, void* x) {
  return Cgs(context, matrix, settings, nb, static_cast<const Complex*>(b), static_cast<Complex*>(x)).run();
}

IterationResult iterate(const SolveContext& context, const InputMatrix& matrix, const IterationSettings& settings,
                        Index nb, const double* b, double* x) {
  if (has_complex_values(matrix.type)) return c_pre_cgs_tessolv_(context, matrix, settings, nb, b, x);
  if (std::abs(Offset{settings.selector}) == 2) return Cg(context, matrix, settings, nb, b, x).run();
  return Cgs(context, matrix, settings, nb, b, x).run();
}

// The binary exponent of the largest value if their squares are in danger of vanishing or overflowing, else 0.
int extreme_exponent(std::span<const double> values) {
  const double largest = max_magnitude(values);
  const int exponent = largest > 0 && std::isfinite(largest) ? std::ilogb(largest) : 0;
  return std::abs(exponent) > 400 ? exponent : 0;
}

}  // namespace

// A step whose square vanishes would pass for convergence, so a column of extreme size is iterated at size 1. The
// factor is a power of two, and changes no digit.
IterationResult pre_cgs_tessolv_(const SolveContext& context, const InputMatrix& matrix,
                                 const IterationSettings& settings, Index nb, const void* b, void* x) {
  const std::size_t height = std::size_t{has_complex_values(matrix.type) ? 2u : 1u} * matrix.n();
  const std::span rhs(static_cast<const double*>(b), height * nb);
  const std::span solution(static_cast<double*>(x), height * nb);

  std::vector<int> exponents(nb);
  for (Index k = 0; k < nb; ++k) exponents[k] = extreme_exponent(solution.subspan(k * height, height));
  if (std::ranges::count(exponents, 0) == nb)
    return iterate(context, matrix, settings, nb, rhs.data(), solution.data());

  const auto shift = [&](std::span<double> block, int sign) {
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::ldexp(block[i], sign * exponents[i / height]);
  };
  std::vector<double> scaled_rhs(rhs.begin(), rhs.end());
  shift(scaled_rhs, -1);
  shift(solution, -1);
  const IterationResult result = iterate(context, matrix, settings, nb, scaled_rhs.data(), solution.data());
  shift(solution, +1);
  return result;
}

}  // namespace tessolv
