// Making, copying and releasing vectors.
#include "ITEX/corelib/matrix/vec.hpp"

#include <cstring>

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/vec";

bool has_valid_kind(const vec& x) { return x.is_complex == 0 || x.is_complex == 1; }

// The zeroed record has an owner before its values are allocated. If that allocation throws,
// vec_release finds a null array and a valid kind, and frees the record alone.
VecPtr make_with(double* (*allocate_values)(Offset), Index n, bool complex) {
  VecPtr x(allocate_zeroed<vec>());
  *x = {n, allocate_values(doubles_in(n, complex)), n, complex};
  return x;
}

// The array is adopted, not copied. vec_release will pass it to std::free, so it must come from
// malloc or its kin.
vec* wrap(Index n, double* array, bool complex) {
  return hand_over([&] { return new_record<vec, Free>({n, array, n, complex}); });
}

// The two may overlap, and either may be null when there is nothing to copy.
void copy_doubles(const double* from, std::span<double> to) {
  if (!to.empty()) std::memmove(to.data(), from, to.size_bytes());
}

}  // namespace

VecPtr make_vec(Index n, bool complex) { return make_with(allocate<double>, n, complex); }
VecPtr make_zero_vec(Index n, bool complex) { return make_with(allocate_zeroed<double>, n, complex); }

VecPtr copy_of(const vec& x) {
  VecPtr copy = make_vec(x.n, x.is_complex);
  assign(*copy, x);
  return copy;
}

void assign(vec& dst, const vec& src) {
  // A real destination refuses complex values, whose imaginary parts it could not hold. In the
  // opposite case the copy below sets each imaginary part to zero.
  TESSOLV_REQUIRE(source, dst.n == src.n && dst.is_complex >= src.is_complex);
  if (dst.is_complex == src.is_complex) return copy_doubles(src.v, doubles(dst));
  std::ranges::copy(values(src), values<Complex>(dst).begin());
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

vec* vec_new(int n) {
  return hand_over([&] { return make_vec(n); });
}

vec* vec_new_cpx(int n) {
  return hand_over([&] { return make_vec(n, true); });
}

vec* vec_new_zero(int n, int is_complex) {
  return hand_over([&] { return make_zero_vec(n, is_complex); });
}

vec* vec_new_zero_cpx(int n) { return vec_new_zero(n, true); }
vec* vec_new_from(int n, double* array) { return wrap(n, array, false); }
vec* vec_new_from_cpx(int n, double* array) { return wrap(n, array, true); }
// Clears every member but n and frees nothing, so an array that the record already owned would be
// lost.
void vec_init(vec* v, int n) { *v = {.n = n}; }

void vec_release(vec* v) {
  if (!v) return;
  TESSOLV_REQUIRE(source, has_valid_kind(*v));
  std::free(v->v);
  std::free(v);
}

int vec_resize(vec* v, int n) {
  TESSOLV_REQUIRE(source, has_valid_kind(*v));
  return report_resize([&] {
    // Capacity counts values, not doubles. Shrinking from 10 to 4 keeps the array, and growing
    // back to 8 reuses it. Both counts change only after reallocation, so a throw there leaves
    // them as they were.
    if (checked_count(n) > v->capacity) {
      reallocate(v->v, doubles_in(n, v->is_complex));
      v->capacity = n;
    }
    v->n = n;
  });
}

void vec_copy_from(vec* dst, const double* array) {
  TESSOLV_REQUIRE(source, dst && has_valid_kind(*dst));
  // For a complex dst the array must hold 2n doubles, its parts interleaved.
  copy_doubles(array, doubles(*dst));
}

vec* vec_copy(vec* dst, const vec* src) {
  TESSOLV_REQUIRE(source, src);
  // A complex dst accepts a real src, but a real dst with a complex src fails the shape check in
  // `into`, which aborts.
  return into(dst, src->n, src->is_complex || (dst && dst->is_complex), [&](vec& y) { assign(y, *src); });
}

vec* vec_concat(vec* dst, const vec* u, const vec* w) {
  // A null dst yields a real vector. Lengths 2 and 3 then fill entries 0 to 1 and 2 to 4.
  return into(dst, u->n + w->n, dst && dst->is_complex, [&](vec& y) {
    copy_doubles(u->v, values(y).first(u->n));
    copy_doubles(w->v, values(y).last(w->n));
  });
}
