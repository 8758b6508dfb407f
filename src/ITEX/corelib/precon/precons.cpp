// The frontends, which reach every class through its slots.
#include <algorithm>
#include <exception>
#include <utility>

#include "ITEX/corelib/precon/precon_class.hpp"

namespace tessolv::itex {
namespace {

using ApplySlot = decltype(precon_t::apply);

// A slot is a C function, possibly a caller's own, so an exception cannot unwind through it. It is left here instead.
thread_local std::exception_ptr* awaited_exception = nullptr;

template <class Call>
auto through_slot(Call&& call) {
  std::exception_ptr exception;
  std::exception_ptr* const outer = std::exchange(awaited_exception, &exception);
  const auto result = call();
  awaited_exception = outer;
  if (exception) std::rethrow_exception(exception);
  return result;
}

vec* solve_with(ApplySlot apply, vec* x, precon_t* precon, const vec* b) {
  TESSOLV_REQUIRE(precons_source, b != NULL);
  if (!precon) return vec_copy(x, b);
  if (x && x->v != b->v) return apply(x, precon, b);
  return apply_in_slot(x, b, [&](vec& y, const vec& c) { apply(&y, precon, &c); });
}

void solve_from_zero(ApplySlot solve, precon_t* M, vec& x, const vec& b) {
  if (M && x.v != b.v) clear(x);
  through_slot([&] { return solve(&x, M, &b); });
}

}  // namespace

bool pass_exception_on() noexcept {
  if (awaited_exception && !*awaited_exception) *awaited_exception = std::current_exception();
  return awaited_exception != nullptr;
}

bool accepts_real_only(const char* class_name, const smat& A) {
  if (A.is_complex) log_error("%s is not available for complex matrices.", class_name);
  return !A.is_complex;
}

bool set_up(precon_t& M, smat& A) {
  return through_slot([&] { return precon_setup(&M, &A); }) != 0;
}

void precondition(precon_t* M, vec& x, const vec& b) { solve_from_zero(precon_solve, M, x, b); }
void precondition_transposed(precon_t* M, vec& x, const vec& b) { solve_from_zero(precon_solve_trans, M, x, b); }

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

int precon_setup(precon_t* precon, smat* A) {
  TESSOLV_REQUIRE(precons_source, precon != NULL);
  if (precon->setup) return precon->setup(precon, A);
  log_debug(precons_source, "No setup necessary.");
  return 1;
}

vec* precon_solve(vec* x, precon_t* self, const vec* b) { return solve_with(self ? self->apply : nullptr, x, self, b); }

vec* precon_solve_trans(vec* x, precon_t* self, const vec* b) {
  if (b && self && !self->apply_trans) {
    // A caller's choice of method and preconditioner leads here, so the line is written at any level.
    const ScopedLogLevel heard(std::max(log_level(), status_level));
    abort_with("Preconditioner doesn't support transposed solution.");
  }
  return solve_with(self ? self->apply_trans : nullptr, x, self, b);
}

void precon_free(precon_t* self) {
  if (self) self->free(self);
}
