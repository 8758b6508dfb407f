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
