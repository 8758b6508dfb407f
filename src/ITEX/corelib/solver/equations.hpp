// A·x = b with its preconditioner in typed form, in which the methods are written, and the way there from a C entry.
#pragma once

#include <span>
#include <vector>

#include "ITEX/corelib/precon/precon.hpp"
#include "ITEX/corelib/solver/monitor.hpp"

namespace tessolv::itex {

template <class T = double>
struct Equations {
  using Vector = std::vector<T>;
  using In = std::span<const T>;
  using Out = std::span<T>;

  const linop& A;
  precon_t* M;
  Out x;
  In b;

  Equations(const linop& A, vec& x, const vec& b, precon_t* M) : A(A), M(M), x(values<T>(x)), b(values<T>(b)) {}
  explicit Equations(const LinearSystem& system) : Equations(system.A.linop, system.x, system.b, system.M) {}

  Vector zeros() const { return Vector(x.size()); }

  // out := A·in, Aᵀ·in, M⁻¹·in and M⁻ᵀ·in.
  void multiply(In in, Out out) const { itex::multiply(A, as_vec(in), lvalue(as_vec(out))); }
  void multiply_transposed(In in, Out out) const { itex::multiply_transposed(A, as_vec(in), lvalue(as_vec(out))); }
  void precondition(In in, Out out) const { itex::precondition(M, lvalue(as_vec(out)), as_vec(in)); }
  void precondition_transposed(In in, Out out) const {
    itex::precondition_transposed(M, lvalue(as_vec(out)), as_vec(in));
  }

  // b − A·x
  void residual(Out r) const { itex::residual(A, as_vec(x), as_vec(b), lvalue(as_vec(r))); }
  Vector residual() const {
    Vector r = zeros();
    residual(r);
    return r;
  }

 private:
  static vec& lvalue(vec&& view) { return static_cast<vec&>(view); }
};

// A method iterates on b divided by the power of two 2ᵉ that brings its largest entry into [1, 2), from x₀ divided by
// 2ᵉ too, and x returns as 2ᵉ times the result: the inner products of b's units then stay in range. Dividing by a power
// of two is exact, so a method that answers for 2ᵉ·b as for b, as the relative criteria ask, takes the same steps; the
// absolute criterion is divided by 2ᵉ with b. A b whose largest entry is in [1, 2) already, or is 0 or not finite,
// goes as it is, and so does everything where x₀ would overflow in those units. The vectors serve the next solve.
class UnitRhs {
 public:
  void reserve(Index n, bool complex, bool with_best);

  // Returns solve(x, b, x_best, controls) in those units, with x and x_best in the caller's.
  template <class Solve>
  Outcome run(const linop& A, vec& x, const vec& b, vec* x_best, const Controls& controls, Solve&& solve) {
    const int exponent = exponent_of_largest(doubles(b));
    if (exponent == 0 || !enter(x, b, x_best, exponent)) return solve(x, b, x_best, controls);
    Controls scaled = controls;
    if (scaled.criterion == ITEX_SC_RESIDUAL) scaled.epsilon = std::ldexp(scaled.epsilon, -exponent);
    return leave(A, x, b, x_best, solve(*x_, *b_, x_best ? best_.get() : nullptr, scaled));
  }

 private:
  // False if x₀ would not be finite.
  bool enter(const vec& x, const vec& b, vec* x_best, int exponent);
  // An x that would not be finite in the caller's units, where the solution is out of range, is not taken: x stays
  // x₀, with its residual. x_best then becomes x.
  Outcome leave(const linop& A, vec& x, const vec& b, vec* x_best, Outcome outcome);

  int exponent_ = 0;
  VecPtr b_, x_, best_;
};

// The same for a method on a LinearSystem: solve(system, controls).
template <class Solve>
Outcome with_unit_rhs(const LinearSystem& system, const Controls& controls, Solve&& solve, UnitRhs& units) {
  return units.run(system.A.linop, system.x, system.b, system.x_best, controls,
                   [&](vec& x, const vec& b, vec* x_best, const Controls& scaled) {
                     return solve(LinearSystem{system.A, x, b, system.M, x_best}, scaled);
                   });
}
template <class Solve>
Outcome with_unit_rhs(const LinearSystem& system, const Controls& controls, Solve&& solve) {
  UnitRhs units;
  return with_unit_rhs(system, controls, solve, units);
}

// The arguments that the C entries of all methods have.
struct Operands {
  const smat* A;
  vec* x;
  vec* x_best;
  const vec* b;
  precon_t* M;
};

enum class Scalars { real, real_or_complex };

// Aborts with an assertion report unless the operands fit each other.
LinearSystem checked(const Operands& operands, const Method& method, Scalars scalars, const char* routine);

// The body of such an entry: solve(system, controls) returns the Outcome.
template <class Solve>
Outcome run_entry(const Method& method, Solve&& solve, const Operands& operands, const Controls& controls,
                  Scalars scalars = Scalars::real, const char* routine = __builtin_FUNCTION()) noexcept {
  return or_abort([&] { return solve(checked(operands, method, scalars, routine), controls); }, routine);
}

}  // namespace tessolv::itex
