// LU and CP_DIRECT: the direct solver on the matrix itself, and on its constraint preconditioner.
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "ITEX/corelib/solver/direct.hpp"
#include "tessolv/itex/precon_simple.h"

namespace tessolv::itex {
namespace {

// Factorizes in setup and only solves in apply, so apply needs a successful setup before it.
// ConstraintPreconditioner first builds an approximation of the matrix and then hands it to the
// same kind of Exact object that serves LU, whose factors do its solves. The free functions at the
// end run these objects through the slot helpers.
struct Exact {
  DirectPtr factors;

  int setup(precon_t&, smat& A) {
    factors.reset();
    factors = factorize_directly(A);
    return 1;
  }

  void apply(vec& x, const vec& b) const {
    TESSOLV_REQUIRE("src/ITEX/corelib/precon_lu", factors);
    solve_directly(*factors, x, b);
  }
};

struct ConstraintPreconditioner {
  SmatPtr approximation;
  Exact exact;

  int setup(precon_t& self, const smat& A) {
    // Dropped before the checks, so that a setup that returns 0 leaves no factors of an earlier
    // matrix for apply to use.
    exact.factors.reset();
    if (!accepts_real_only(self, A)) return 0;
    // A negative iparam[0] asks for a guess, while 0 is a size like any other. The guess is not
    // written back, so the next setup guesses again for its own matrix.
    const Index constraints = self.iparam[0] < 0 ? guess_constraint_size(A) : self.iparam[0];
    log_status("Constraint size:  %d", constraints);
    // A size equal to the order passes: for order 5, 5 is accepted and 6 refused.
    if (constraints > A.m) return log_error("The constraint size exceeds the order %d of the matrix.", A.m), 0;
    approximation = with_diagonal_leading_block(A, constraints);
    smat_is_consistent(approximation.get());  // for its report: the constraint rows need not store a diagonal
    exact.setup(self, *approximation);
    self.iparam[factor_entries_slot] = factor_entries(*exact.factors);
    // At least 1, because 0 is what a refused setup returns.
    return std::max(self.iparam[factor_entries_slot], 1);
  }

  void apply(vec& x, const vec& b) const { exact.apply(x, b); }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t lu_class = {
    .name = "LU", .apply = precon_lu, .create = precon_lu_create, .setup = precon_lu_setup, .free = precon_lu_free};

precon_t* precon_lu_create() { return create_slot<Exact>(lu_class); }
int precon_lu_setup(precon_t* self, smat* A) { return setup_slot<Exact>(self, A); }
vec* precon_lu(vec* x, precon_t* self, const vec* b) { return apply_slot<Exact>(x, self, b); }
void precon_lu_free(precon_t* self) { free_slot<Exact>(self); }

const precon_t cp_direct_class = {.name = "CP_DIRECT",
                                  .apply = precon_cp_direct,
                                  .create = precon_cp_direct_create,
                                  .setup = precon_cp_direct_setup,
                                  .free = precon_cp_direct_free,
                                  .iparam = {-1}};

precon_t* precon_cp_direct_create() { return create_slot<ConstraintPreconditioner>(cp_direct_class); }
int precon_cp_direct_setup(precon_t* self, smat* A) { return setup_slot<ConstraintPreconditioner>(self, A); }
vec* precon_cp_direct(vec* x, precon_t* self, const vec* b) { return apply_slot<ConstraintPreconditioner>(x, self, b); }
void precon_cp_direct_free(precon_t* self) { free_slot<ConstraintPreconditioner>(self); }

precon_t* precon_cp_direct_create_param(int constraints) {
  // Replaces the default of -1; a negative argument still asks for the guess.
  return create_slot<ConstraintPreconditioner>(cp_direct_class, [&](precon_t& self) { self.iparam[0] = constraints; });
}
