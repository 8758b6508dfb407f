// The exported arithmetic on vectors.
#include <cfloat>
#include <functional>
#include <numeric>

#include "ITEX/corelib/matrix/print.hpp"
#include "ITEX/corelib/matrix/vec.hpp"
#include "sparse/permutation.hpp"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/vec";
constexpr char complex_source[] = "src/ITEX/corelib/smat_cpx";

// dstᵢ := f(xᵢ, yᵢ) on every double, which serves both kinds when f is linear with real weights.
template <class F>
vec* combine(vec* dst, const vec* x, const vec* y, F f, const char* routine = __builtin_FUNCTION()) {
  // A null operand is refused before same_shape dereferences it. The default argument for routine
  // is evaluated where combine is called, so the report names the exported function, such as
  // vec_add.
  if (!x || !y || !same_shape(*x, *y)) abort_on_broken_contract("same_shape(*x, *y)", source, __LINE__, routine);
  // Each result double depends only on the two at its own position, so dst may be x or y itself.
  const auto fill = [&](vec& result) { std::ranges::transform(doubles(*x), doubles(*y), result.v, f); };
  return into(dst, x->n, x->is_complex, fill, routine);
}

// dstᵢ := f(vᵢ, sᵢ), where s is real or of v's kind.
template <class F>
vec* weigh(vec* dst, const vec* v, const vec* s, F f, const char* routine = __builtin_FUNCTION()) {
  // Both vectors are dereferenced at once, so neither may be null. A real v with complex weights
  // is refused, because the products would not fit a real result.
  TESSOLV_REQUIRE(source, v->n == s->n && v->is_complex >= s->is_complex);
  const auto fill = [&](vec& result) {
    with_scalar(v->is_complex, [&]<class T>(T) {
      // The weights keep their own element type. With real weights on a complex v, one double
      // scales a whole entry: 1+2i weighted by 3 under multiplication gives 3+6i.
      const auto with = [&](auto weights) {
        std::ranges::transform(values<T>(*v), weights, values<T>(result).begin(), f);
      };
      s->is_complex ? with(values<T>(*s)) : with(values(*s));
    });
  };
  return into(dst, v->n, v->is_complex, fill, routine);
}

enum class Direction { forward, inverse };

// Block k of `width` doubles moves to block p[k], or comes from it.
void move_blocks(const vec& src, const perm& p, Offset width, Direction direction, vec& dst) {
  // When both share storage, a write could destroy a block that is still to be read, so the reads
  // then come from a copy. Only equal start addresses are detected; storage that overlaps in part
  // must not be passed.
  const VecPtr kept = src.v == dst.v ? copy_of(src) : nullptr;
  const double* from = kept ? kept->v : src.v;
  for (Offset k = 0; k < std::ssize(elements(p)); ++k) {
    // Positions are counted in doubles. With width 2 and p = [2, 0, 1], block 0 starts at 0 and
    // its counterpart at 4.
    const Offset here = k * width, there = p.p[k] * width;
    // Swapping the two positions turns the move into its inverse, so forward and then inverse
    // restores the vector. This needs p to be a true permutation: a repeated target would lose one
    // block and leave another unwritten.
    const auto [read, write] = direction == Direction::forward ? std::pair(here, there) : std::pair(there, here);
    for (Offset t = 0; t < width; ++t) dst.v[write + t] = from[read + t];
  }
}

vec* permute_into(vec* dst, const vec* src, const perm* p, Index block, Direction direction) {
  // The product is formed in Offset, so that a large permutation times a large block does not
  // overflow Index before the comparison.
  TESSOLV_REQUIRE(source, src && block >= 1 && src->n == Offset{p->n} * block);
  // The width passed on depends on the kind of src, so that the two parts of a complex entry move
  // together.
  return into(dst, src->n, src->is_complex,
              [&](vec& result) { move_blocks(*src, *p, doubles_in(block, src->is_complex), direction, result); });
}

template <class F>
void transform_in_place(vec& v, F f) {
  std::ranges::transform(values(v), v.v, f);
}

}  // namespace

// A real factor acts alike on real and imaginary parts, so both kinds are handled as plain
// doubles.
vec* vec_copy_scaled(vec* dst, double alpha, const vec* src) {
  TESSOLV_REQUIRE(source, src);
  return into(dst, src->n, src->is_complex, [&](vec& y) { copy_scaled(alpha, doubles(*src), doubles(y)); });
}

// A complex factor mixes the two parts of an entry, so this needs the entries as Complex and
// refuses a real src.
vec* vec_copy_scaled_cpx(vec* dst, double alpha_re, double alpha_im, const vec* src) {
  TESSOLV_REQUIRE(source, src && src->is_complex);
  return into(dst, src->n, true,
              [&](vec& y) { copy_scaled(Complex(alpha_re, alpha_im), values<Complex>(*src), values<Complex>(y)); });
}

vec* vec_add(vec* dst, const vec* u, const vec* w) { return combine(dst, u, w, std::plus()); }
vec* vec_sub(vec* dst, const vec* u, const vec* w) { return combine(dst, u, w, std::minus()); }

// Only the lengths of u and w are compared. The kind of the result is taken from dst, and a null
// dst asks for a real one.
vec* vec_mul(vec* dst, const vec* u, const vec* w) {
  TESSOLV_REQUIRE(source, u->n == w->n);
  return into(dst, u->n, dst && dst->is_complex, [&](vec& y) { multiply_entries(values(*u), values(*w), values(y)); });
}

vec* vec_axpy(vec* dst, double alpha, const vec* x, const vec* y) {
  return combine(dst, x, y, [=](double xi, double yi) { return alpha * xi + yi; });
}

// Only x is tested for its kind here; y is held to x's shape by the check in combine, which
// reports a mismatch under the name vec_axpy.
vec* vec_axpy_cpx(vec* dst, double alpha, const vec* x, const vec* y) {
  TESSOLV_REQUIRE(complex_source, x && x->is_complex);
  return vec_axpy(dst, alpha, x, y);
}

vec* vec_axpby(vec* dst, double alpha, const vec* x, double beta, const vec* y) {
  return combine(dst, x, y, [=](double xi, double yi) { return alpha * xi + beta * yi; });
}

// combine cannot serve here, since a complex alpha crosses the parts. With alpha = i, beta = 2, x
// = 1+2i and y = 3 the entry becomes (−2+i) + 6 = 4+i.
vec* vec_axpby_cpx(vec* dst, double alpha_re, double alpha_im, const vec* x, double beta, const vec* y) {
  TESSOLV_REQUIRE(source, x && y && x->is_complex && same_shape(*x, *y));
  const Complex alpha(alpha_re, alpha_im);
  return into(dst, x->n, true, [&](vec& result) {
    std::ranges::transform(values<Complex>(*x), values<Complex>(*y), values<Complex>(result).begin(),
                           [=](Complex xi, Complex yi) { return alpha * xi + beta * yi; });
  });
}

vec* vec_copy_scale_vec(vec* dst, const vec* v, const vec* s) { return weigh(dst, v, s, std::multiplies()); }

vec* vec_copy_scale_vec_squared(vec* dst, const vec* v, const vec* s) {
  // Multiplying by s twice avoids forming s², which can overflow although the result is moderate:
  // v = 1e-300 and s = 1e200 pass through 1e-100 to 1e100. A complex weight is squared as it is,
  // without conjugation.
  return weigh(dst, v, s, [](auto vi, auto si) { return si * (vi * si); });
}

vec* vec_copy_permute(vec* dst, const vec* src, const perm* p) {
  return permute_into(dst, src, p, 1, Direction::forward);
}

vec* vec_copy_permute_inverse(vec* dst, const vec* src, const perm* p) {
  return permute_into(dst, src, p, 1, Direction::inverse);
}

// The permutation numbers blocks, so src must hold p->n · bs entries. With p = [1, 0] and bs = 2,
// (1, 2, 3, 4) becomes (3, 4, 1, 2).
vec* vec_copy_block_permute(vec* dst, const vec* src, const perm* p, int bs) {
  TESSOLV_REQUIRE(source, src && !src->is_complex);
  return permute_into(dst, src, p, bs, Direction::forward);
}

vec* vec_copy_block_permute_inverse(vec* dst, const vec* src, const perm* p, int bs) {
  TESSOLV_REQUIRE(source, src && !src->is_complex);
  return permute_into(dst, src, p, bs, Direction::inverse);
}

void vec_permute(vec* v, const perm* p) {
  // Source and destination are the same vector, which makes move_blocks read from a copy. A null
  // result is treated as exhausted memory.
  if (!vec_copy_permute(v, v, p)) abort_without_memory(__func__);
}

void vec_permute_inverse(vec* v, const perm* p) {
  if (!vec_copy_permute_inverse(v, v, p)) abort_without_memory(__func__);
}

void vec_scale(vec* v, double alpha) {
  TESSOLV_REQUIRE(source, v);
  scale(alpha, doubles(*v));
}

void vec_set(vec* v, double value) {
  TESSOLV_REQUIRE(source, v);
  // T{value} gives a complex entry a zero imaginary part; filling the underlying doubles would set
  // both parts to value.
  with_scalar(v->is_complex, [&]<class T>(T) { std::ranges::fill(values<T>(*v), T{value}); });
}

void vec_set_cpx(vec* v, double re, double im) {
  TESSOLV_REQUIRE(source, v && v->is_complex);
  std::ranges::fill(values<Complex>(*v), Complex(re, im));
}

void vec_clear(vec* v) { vec_set(v, 0); }

void vec_recip(vec* v) {
  // A zero entry becomes an infinity of its own sign and does not stop the loop.
  transform_in_place(*v, [](double value) { return 1 / value; });
}

void vec_sqrt(vec* v) {
  // A negative entry becomes NaN.
  transform_in_place(*v, [](double value) { return std::sqrt(value); });
}

void vec_apply_func(vec* v, double (*f)(double)) { transform_in_place(*v, f); }
void vec_scale_vec(vec* v, const vec* s) { vec_copy_scale_vec(v, v, s); }

void vec_scale_vec_recip(vec* v, const vec* s) {
  // Null weights mean no scaling, and v is left as it is.
  if (!s) return;
  // weigh would accept complex weights for a complex v; this routine admits real ones only.
  TESSOLV_REQUIRE(source, !s->is_complex);
  weigh(v, v, s, std::divides());
}

void vec_scale_vec_squared(vec* v, const vec* s) {
  TESSOLV_REQUIRE(source, v->n == s->n);
  // Here s² is formed first, unlike in vec_copy_scale_vec_squared, so the two can differ in
  // rounding and in where they overflow.
  std::ranges::transform(values(*v), values(*s), v->v, [](double vi, double si) { return vi * (si * si); });
}

double vec_dot(const vec* u, const vec* w) {
  TESSOLV_REQUIRE(source, u->n == w->n && !u->is_complex);
  // An empty vector gives 0 without a call to dot.
  return u->n < 1 ? 0 : dot(values(*u), values(*w));
}

void vec_dot_cpx(const vec* u, const vec* w, double* re, double* im) {
  TESSOLV_REQUIRE(source, u->is_complex && same_shape(*u, *w));
  const Complex sum = dot(values<Complex>(*u), values<Complex>(*w));
  *re = sum.real();
  *im = sum.imag();
}

double vec_1_norm(const vec* v) {
  return std::accumulate(v->v, v->v + v->n, 0.0, [](double sum, double value) { return sum + std::abs(value); });
}

double vec_euclid_norm(const vec* v) { return norm(*v); }

double vec_euclid_norm_cpx(const vec* v) {
  TESSOLV_REQUIRE(complex_source, v->is_complex);
  return std::abs(dot(values<Complex>(*v), values<Complex>(*v)));
}

double vec_inf_norm(const vec* v) {
  return with_scalar(v->is_complex, [&]<class T>(T) { return max_magnitude(values<T>(*v)); });
}

double vec_min_norm(const vec* v) {
  // An empty vector returns this start value. A NaN entry is passed over, because std::min keeps
  // its first argument when the comparison fails.
  double smallest = DBL_MAX;
  with_scalar(v->is_complex, [&]<class T>(T) {
    for (const T value : values<T>(*v)) smallest = std::min(smallest, std::abs(value));
  });
  return smallest;
}

int vec_equal_up_to(const vec* u, const vec* w, double tolerance) {
  TESSOLV_REQUIRE(source, u->n == w->n);
  // The tolerance is absolute, whatever the size of the entries. A NaN equals nothing, and two
  // equal infinities also count as different, since their difference is NaN.
  return std::ranges::equal(values(*u), values(*w),
                            [=](double ui, double wi) { return std::abs(ui - wi) <= tolerance; });
}

int vec_equal(const vec* u, const vec* w) {
  // From 0.5 upward in magnitude, neighbouring doubles lie more than 1e-16 apart, so such entries
  // must match exactly. Smaller ones may differ slightly: 0 and 1e-17 count as equal.
  constexpr double tolerance = 1e-16;
  return vec_equal_up_to(u, w, tolerance);
}

int vec_check_positive(const vec* v) {
  // Only entries below zero fail, so zero and NaN pass, and so does an empty vector.
  return std::ranges::none_of(values(*v), [](double value) { return value < 0; });
}

int vec_check_bound(const vec* v, double bound) {
  // An entry equal to the bound in magnitude passes, while a NaN fails.
  return std::ranges::all_of(values(*v), [=](double value) { return std::abs(value) <= bound; });
}

void vec_print(const vec* v) {
  constexpr std::size_t shown_at_each_end = 13;
  std::putchar('(');
  print_ends(values(*v), shown_at_each_end, "%5.2f ", "", " ... ");
  std::puts(")");
}

void vec_print_named(const vec* v, const char* name) {
  std::printf("%s: ", name);
  vec_print(v);
}

void itex_cpx_sqrt(double* result, const double* z) {
  // Both parts of z are read before result is written, so the two may be the same array.
  const Complex root = principal_sqrt({z[0], z[1]});
  result[0] = root.real();
  result[1] = root.imag();
}
