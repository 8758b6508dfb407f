#include "ITEX/corelib/solver/equations.hpp"

namespace tessolv::itex {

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
