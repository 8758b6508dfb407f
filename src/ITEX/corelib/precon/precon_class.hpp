// What turns a C++ object into a class of preconditioners. The object lives behind `M`:
//
//   struct Jacobi {
//     int setup(precon_t& self, smat& A);     // reads self's parameters, leaves results there; 0 refuses
//     void apply(vec& x, const vec& b);       // x has b's length and kind, and is not b
//     void apply_trans(vec& x, const vec& b); // only for apply_trans_slot
//   };
//
//   const precon_t diag_class = {.name = "DIAG", .apply = precon_diag, .create = precon_diag_create, ...};
//   precon_t* precon_diag_create() { return create_slot<Jacobi>(diag_class); }
//   int precon_diag_setup(precon_t* self, smat* A) { return setup_slot<Jacobi>(self, A); }
//   vec* precon_diag(vec* x, precon_t* self, const vec* b) { return apply_slot<Jacobi>(x, self, b); }
//   void precon_diag_free(precon_t* self) { free_slot<Jacobi>(self); }
//
// The members may throw. The object owns what it builds, so that it can be set up again and destroyed in any state.
// A may count from 1 (read it through a view), and apply checks for itself that b fits what was set up.
#pragma once

#include <memory>

#include "ITEX/corelib/precon/precon.hpp"

namespace tessolv::itex {

inline constexpr char precons_source[] = "src/ITEX/corelib/precons";

// For a class without complex arithmetic: whether A is real. If not, an error line is logged.
bool accepts_real_only(const char* class_name, const smat& A);
inline bool accepts_real_only(const precon_t& self, const smat& A) { return accepts_real_only(self.name, A); }

// Called in a handler: hands the exception to the set_up or precondition that is waiting on this thread, if one is.
bool pass_exception_on() noexcept;

template <class Object>
Object& object_of(const precon_t* precon) {
  TESSOLV_REQUIRE(precons_source, precon != NULL);
  TESSOLV_REQUIRE(precons_source, precon->M != NULL);
  return *static_cast<Object*>(precon->M);
}

// From malloc like every record of the layer, since some objects are such records.
template <class Object>
Object* new_object() {
  Wrapper<Object> memory(allocate<Object>(1));
  std::construct_at(memory.get());
  return memory.release();
}

// A copy of the template, on which configure(self) then stores a constructor's arguments.
template <class Object, class Configure>
precon_t* create_slot(const precon_t& class_template, Configure&& configure) noexcept {
  return hand_over([&] {
    PreconPtr self(std::construct_at(allocate<precon_t>(1), class_template));
    self->M = new_object<Object>();
    configure(*self);
    return self;
  });
}

template <class Object>
precon_t* create_slot(const precon_t& class_template) noexcept {
  return create_slot<Object>(class_template, [](precon_t&) {});
}

// A class with more than one set-up tells them apart by further arguments.
template <class Object, class... Options>
int setup_slot(precon_t* precon, smat* A, Options... options) noexcept {
  TESSOLV_REQUIRE(precons_source, precon != NULL);
  TESSOLV_REQUIRE(precons_source, A != NULL);
  // Every class reads the values, so a matrix that is only a structure is refused before anything changes.
  if (!has_values(*A)) return log_error("%s: the matrix has no values, only a structure.", precon->name), 0;
  try {
    if (!precon->M) precon->M = new_object<Object>();  // a caller's own copy of the template
    return object_of<Object>(precon).setup(*precon, *A, options...);
  } catch (const std::exception&) {
    pass_exception_on();
    return 0;
  }
}

// Runs apply(x, b) on distinct vectors. A new x, and the one that stands in for x == b, start as zero.
template <class Apply>
vec* apply_in_slot(vec* x, const vec* b, Apply&& apply) noexcept {
  TESSOLV_REQUIRE(precons_source, b != NULL);
  TESSOLV_REQUIRE(precons_source, !x || same_shape(*x, *b));
  try {
    if (x && x->v != b->v) return apply(*x, *b), x;
    VecPtr fresh = make_zero_vec(b->n, b->is_complex);
    apply(*fresh, *b);
    if (!x) return fresh.release();
    assign(*x, *fresh);
  } catch (const std::exception&) {
    // Only a null result can tell a C caller that there is no solution.
    if (!pass_exception_on() && x) abort_with("Preconditioner could not be applied.");
  }
  return x;
}

template <class Object>
vec* apply_slot(vec* x, precon_t* precon, const vec* b) noexcept {
  return apply_in_slot(x, b, [&](vec& y, const vec& c) { object_of<Object>(precon).apply(y, c); });
}

template <class Object>
vec* apply_trans_slot(vec* x, precon_t* precon, const vec* b) noexcept {
  return apply_in_slot(x, b, [&](vec& y, const vec& c) { object_of<Object>(precon).apply_trans(y, c); });
}

template <class Object>
void free_slot(precon_t* precon) noexcept {
  TESSOLV_REQUIRE(precons_source, precon != NULL);
  if (precon->M) std::destroy_at(static_cast<Object*>(precon->M));
  std::free(precon->M);
  std::free(precon);
}

}  // namespace tessolv::itex
