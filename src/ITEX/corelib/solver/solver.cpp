// The method table, and the object that runs one of its entries.
#include <strings.h>

#include "ITEX/corelib/solver/krylov.hpp"
#include "tessolv/itex/gauss_seidel.h"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/solver";

// Gives solve_qmrpack the signature that the table needs. It drops its arguments, so A, x, b and
// the limits set on the solver do not reach that method through this call.
int run_qmrpack(const smat*, vec*, const vec*, precon_t*, int, double, solver*) { return solve_qmrpack(); }

}  // namespace

// solver_set_method_by_name returns an entry's position plus one, so a new entry anywhere but at
// the end changes the numbers of those after it.
const solver_method methods[ITEX_METHODS] = {
    {"GS", solve_gs},  //
    {"BICGSTAB", solve_bicgstab},
    {"QMR", solve_qmr},
    {"SQMR", solve_sqmr},
    {"QMRPACK", run_qmrpack},
    {"PCG", solve_pcg},
    {"PCG2", solve_pcg2},
    {"GMRES", solve_gmres},
    {"GMRESDR", solve_gmresdr},
    {"SYMMLQ", solve_symmlq},
    {"MINRES", solve_minres},
};

// An unknown name is no failure: it is logged and BICGSTAB takes its place. A caller who must know
// can look the name up with solver_set_method_by_name, which returns 0 for it.
solver* solver_new(const char* name) {
  TESSOLV_REQUIRE(source, name != NULL);
  return hand_over([&] {
    auto self = new_record<solver, Free>({.epsilon = Controls{}.epsilon, .maxiter = Controls{}.maxiter});
    if (!solver_set_method_by_name(self.get(), name)) {
      log_error("Solver `%s' unknown, using BICGSTAB!", name);
      solver_set_method_by_name(self.get(), "BICGSTAB");
    }
    return self;
  });
}

// Ignores case and returns the position counted from 1, so "bicgstab" at index 1 gives 2. For an
// unknown name it returns 0 and leaves the previous method in place.
int solver_set_method_by_name(solver* self, const char* name) {
  TESSOLV_REQUIRE(source, self != NULL && name != NULL);
  const auto found = std::ranges::find_if(methods, [&](const auto& entry) { return !strcasecmp(entry.name, name); });
  if (found == std::end(methods)) return 0;
  self->method = found;
  self->solve = found->solve;
  return static_cast<int>(found - methods) + 1;
}

void solver_set_maxiter(solver* self, int maxiter) {
  TESSOLV_REQUIRE(source, self != NULL);
  self->maxiter = maxiter;
}
void solver_set_epsilon(solver* self, double epsilon) {
  TESSOLV_REQUIRE(source, self != NULL);
  self->epsilon = epsilon;
}
void solver_set_precon(solver* self, precon_t* M) {
  TESSOLV_REQUIRE(source, self != NULL);
  self->precon = M;
}

solver* solver_set_param(solver* self, void* param) {
  TESSOLV_REQUIRE(source, self != NULL);
  self->param = param;
  return self;
}

// The length comes from maxiter as it is now, so set maxiter first. A negative maxiter gives an
// empty history. The solver keeps the vector and releases it in solver_free or at the next call
// here.
vec* solver_set_residual_history(solver* self) {
  TESSOLV_REQUIRE(source, self != NULL);
  vec_release(self->residual_history);
  return self->residual_history = vec_new_zero(std::max(self->maxiter, 0), 0);
}

// The method checks A, x and b.
int solver_solve(solver* self, const smat* A, vec* x, const vec* b) {
  TESSOLV_REQUIRE(source, self != NULL);
  const int count = self->solve(A, x, b, self->precon, self->maxiter, self->epsilon, self);
  if (vec* const history = self->residual_history) {
    // Taken before the resize, which changes the length. A history of 100 entries after 120
    // iterations keeps 100 and gets 20 zeros; after 30 iterations it is cut to 30 and nothing is
    // filled.
    const Index kept = std::min(history->n, self->iterations);
    if (vec_resize(history, self->iterations)) std::ranges::fill(values(*history).subspan(kept), 0.0);
  }
  return count;
}

void solver_free(solver* self) {
  // Null is accepted. The preconditioner and param are not released here and stay with the caller.
  if (self) vec_release(self->residual_history);
  std::free(self);
}
