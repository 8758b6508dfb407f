/*
 * Carries a solve into the units of a scaled b and back, and turns the raw pointers of a C entry
 * into a LinearSystem. UnitRhs::run calls enter before the method and leave after it; between them
 * exponent_ and the scaled copies hold the state, so one UnitRhs serves one solve at a time.
 */
#include "ITEX/corelib/solver/equations.hpp"

#include "ITEX/corelib/matrix/linop.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/solver";

void reserve_vec(VecPtr& v, Index n, bool complex) {
  if (!v || !has_shape(*v, n, complex)) v = make_vec(n, complex);
}

// x := 2ᵉ·y
void copy_shifted(const vec& y, int exponent, vec& x) {
  assign(x, y);
  shift_exponents(doubles(x), exponent);
}

}  // namespace

void UnitRhs::reserve(Index n, bool complex, bool with_best) {
  reserve_vec(b_, n, complex);
  reserve_vec(x_, n, complex);
  if (with_best) reserve_vec(best_, n, complex);
}

// For a largest entry of 12 = 1.5·2³ the exponent is 3 and b is divided by 8. x is tested first,
// so on false exponent_ is unchanged and run solves with the caller's own vectors.
bool UnitRhs::enter(const vec& x, const vec& b, vec* x_best, int exponent) {
  reserve(b.n, b.is_complex, x_best != nullptr);
  copy_shifted(x, -exponent, *x_);
  if (!all_finite(*x_)) return false;
  copy_shifted(b, -exponent, *b_);
  exponent_ = exponent;
  log_debug(source, "     - Iterating on 2^%d times b.", -exponent);
  return true;
}

Outcome UnitRhs::leave(const linop& A, vec& x, const vec& b, vec* x_best, Outcome outcome) {
  shift_exponents(doubles(*x_), exponent_);
  if (all_finite(*x_)) {
    assign(x, *x_);
  } else {
    // The method worked on x_, so x still holds x₀ here; b_ is no longer needed and takes the
    // residual.
    residual(A, x, b, *b_);
    outcome.converged = false;
    outcome.rel_residual = norm(*b_) / norm(b);
  }
  if (x_best) {
    shift_exponents(doubles(*best_), exponent_);
    assign(*x_best, all_finite(*best_) ? *best_ : x);
  }
  return outcome;
}

LinearSystem checked(const Operands& operands, const Method& method, Scalars scalars, const char* routine) {
  const auto require = [&](bool holds, const char* condition, int line = __builtin_LINE()) {
    if (!holds) abort_on_broken_contract(condition, method.source, line, routine);
  };
  const auto [A, x, x_best, b, M] = operands;
  require(A, "A");
  require(x, "x");
  require(b, "b");
  require(has_values(*A), "A has values");
  require(A->m == x->n, "A->m == x->n");
  require(A->m == b->n, "A->m == b->n");
  require(scalars == Scalars::real_or_complex || !A->is_complex, "! A->is_complex");
  require(x->is_complex == A->is_complex && same_shape(*x, *b), "x and b are of A's kind");
  return {*A, *x, *b, M, x_best};
}

}  // namespace tessolv::itex
