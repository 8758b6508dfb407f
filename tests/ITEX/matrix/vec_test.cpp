/*
 * Exercises arithmetic, permutation, norms, resizing and printing of real and complex vectors,
 * along with helpers that detect values that are not finite. Expected results are computed entry
 * by entry on Values, which hold complex numbers for both kinds of vector. Functions with a
 * destination are tried with null, which yields a new vector, and with an existing one. Mismatched
 * kinds or lengths must abort, while a failed resize must leave the vector as it was.
 */
#include <cfloat>
#include <functional>
#include <limits>

#include "ITEX/corelib/matrix/spans.hpp"
#include "ITEX/matrix/samples.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using namespace std::complex_literals;

TEST(Vec, ArithmeticIntoANewVectorAndIntoAnOperand) {
  // The flags tell for which kinds of vector the call is tried, and formula gives the expected
  // entry from those of the two operands.
  struct Case {
    bool real, complex;
    std::function<vec*(vec*, vec*, vec*)> call;
    std::function<Complex(Complex, Complex)> formula;
  };
  using C = Complex;
  const Case cases[] = {
      {true, true, vec_add, std::plus()},
      {true, true, vec_sub, std::minus()},
      {true, false, vec_mul, std::multiplies()},
      {true, true, vec_copy_scale_vec, std::multiplies()},
      {true, true, vec_copy_scale_vec_squared, [](C x, C y) { return x * y * y; }},
      {true, true, [](vec* d, vec* x, vec*) { return vec_copy_scaled(d, 2, x); }, [](C x, C) { return 2. * x; }},
      {true, true, [](vec* d, vec* x, vec* y) { return vec_axpy(d, 2, x, y); }, [](C x, C y) { return 2. * x + y; }},
      {true, true, [](vec* d, vec* x, vec* y) { return vec_axpby(d, 2, x, 3, y); },
       [](C x, C y) { return 2. * x + 3. * y; }},
      {false, true, [](vec* d, vec* x, vec*) { return vec_copy_scaled_cpx(d, 2, 5, x); },
       [](C x, C) { return (2. + 5i) * x; }},
      {false, true, [](vec* d, vec* x, vec* y) { return vec_axpby_cpx(d, 2, 5, x, 3, y); },
       [](C x, C y) { return (2. + 5i) * x + 3. * y; }},
  };
  for (const Case& c : cases) {
    for (const bool complex : {false, true}) {
      if (!(complex ? c.complex : c.real)) continue;
      SCOPED_TRACE(testing::Message() << "case " << &c - cases << ", complex " << complex);
      const Values x = integers(5, complex, 1), y = integers(5, complex, 2);
      Values expected(5);
      std::ranges::transform(x, y, expected.begin(), c.formula);
      const VecPtr u = to_vec(x, complex), w = to_vec(y, complex);
      // The call with a new vector has to come first, because the next one overwrites the operand
      // w.
      EXPECT_EQ(taken(c.call(nullptr, u.get(), w.get())), expected);
      // Destination and second operand are the same vector here, so an entry of w must be read
      // before it is replaced.
      EXPECT_EQ(c.call(w.get(), u.get(), w.get()), w.get());
      EXPECT_EQ(to_values(*w), expected);
    }
  }
}

TEST(Vec, RealOperandsOfAComplexVector) {
  const VecPtr z = to_vec({1. + 2i, 3i}, true), s = to_vec({2, 4});
  vec_scale_vec(z.get(), s.get());
  EXPECT_EQ(to_values(*z), (Values{2. + 4i, 12i}));
  vec_scale_vec_recip(z.get(), s.get());
  // The line before has already undone the scaling. A null vector of factors must change nothing,
  // or the comparison below fails.
  vec_scale_vec_recip(z.get(), nullptr);
  EXPECT_EQ(to_values(*z), (Values{1. + 2i, 3i}));
  EXPECT_EQ(to_values(*vec_copy(z.get(), s.get())), (Values{2, 4}));
  // The imaginary parts are made nonzero first, so that the real vec_set is seen to clear them.
  vec_set_cpx(z.get(), 1, 1);
  vec_set(z.get(), 7);
  EXPECT_EQ(to_values(*z), (Values{7, 7}));
}

TEST(Vec, WrongKindsAndLengthsAbort) {
  const VecPtr z = to_vec({1, 2}, true), x = to_vec({1, 2}), longer = to_vec({1, 2, 3});
  // Copying real values into a complex vector works, but a complex source does not fit into a real
  // destination.
  EXPECT_DEATH(vec_copy(x.get(), z.get()), "vec_copy: Assertion");
  EXPECT_DEATH(vec_copy(x.get(), longer.get()), "src/ITEX/corelib/vec");
  EXPECT_DEATH(vec_axpby(nullptr, 1, z.get(), 1, x.get()), "vec_axpby: Assertion");
  EXPECT_DEATH(vec_axpby_cpx(nullptr, 1, 1, z.get(), 1, x.get()), "Assertion");
  EXPECT_DEATH(vec_copy_scale_vec(nullptr, x.get(), z.get()), "Assertion");
}

TEST(Vec, PermutationsMovePairsAndBlocksWhole) {
  const PermPtr p = to_perm({1, 2, 0});
  const VecPtr z = to_vec({1. + 1i, 2. + 2i, 3. + 3i}, true), x = to_vec({1, 2, 3, 4, 5, 6});
  // Entry i moves to place p[i]: the first goes to 1, the second to 2 and the third to 0. The
  // inverse fetches entry i from place p[i].
  vec_permute(z.get(), p.get());
  EXPECT_EQ(to_values(*z), (Values{3. + 3i, 1. + 1i, 2. + 2i}));
  vec_permute_inverse(z.get(), p.get());
  EXPECT_EQ(to_values(*z), (Values{1. + 1i, 2. + 2i, 3. + 3i}));
  // With blocks of 2, p moves the pairs (1, 2), (3, 4) and (5, 6) to the block places 1, 2 and 0.
  EXPECT_EQ(taken(vec_copy_block_permute(nullptr, x.get(), p.get(), 2)), (Values{5, 6, 1, 2, 3, 4}));
  EXPECT_EQ(taken(vec_copy_block_permute_inverse(nullptr, x.get(), p.get(), 2)), (Values{3, 4, 5, 6, 1, 2}));
  EXPECT_EQ(taken(vec_concat(nullptr, to_vec({1}).get(), to_vec({2, 3}).get())), (Values{1, 2, 3}));
}

TEST(Vec, TheEuclideanNormHoldsOverTheWholeRange) {
  // The square of 1e-170 underflows to 0 and that of 1e200 overflows, so a plain sum of squares
  // would fail. 1e-310 is subnormal, and even its reciprocal overflows.
  for (const double unit : {1.0, 0.1, 1e-170, 1e-310, 1e200}) {
    EXPECT_NEAR(vec_euclid_norm(to_vec({3 * unit, -4 * unit}).get()) / unit, 5, 1e-12);
    EXPECT_NEAR(vec_euclid_norm(to_vec({Complex(3 * unit, 4 * unit)}, true).get()) / unit, 5, 1e-12);
  }
  EXPECT_EQ(vec_euclid_norm(to_vec({0, 0}).get()), 0);
  EXPECT_EQ(vec_euclid_norm(to_vec({1, Complex(0, INFINITY)}, true).get()), INFINITY);
  EXPECT_TRUE(std::isnan(vec_euclid_norm(to_vec({0, NAN}, true).get())));
}

TEST(Vec, ProductsDoNotConjugate) {
  const Values x = integers(11, true, 1), y = integers(11, true, 2);
  double re, im;
  vec_dot_cpx(to_vec(x, true).get(), to_vec(y, true).get(), &re, &im);
  // The expected value is the plain sum of x[k] * y[k], without a conjugate.
  EXPECT_EQ(Complex(re, im), times({x}, y)[0]);
  EXPECT_EQ(vec_dot(to_vec({1, 2, 3, 4, 5}).get(), to_vec({1, 1, 1, 1, -1}).get()), 5);
  // The result for 1 + 1i is 2, not √2, so no root is taken of |z|² = 2.
  EXPECT_EQ(vec_euclid_norm_cpx(to_vec({1. + 1i}, true).get()), 2);
}

TEST(Vec, SummariesAndTheirEmptyCases) {
  const VecPtr empty = to_vec({}), z = to_vec({3. + 4i, -4.5}, true), x = to_vec({0, -2, 1});
  // The minimum over no entries stays at the largest double. The three norms below cannot be
  // negative, so a sum of 0 means that each is 0.
  EXPECT_EQ(vec_min_norm(empty.get()), DBL_MAX);
  EXPECT_EQ(vec_inf_norm(empty.get()) + vec_1_norm(empty.get()) + vec_euclid_norm(empty.get()), 0);
  EXPECT_EQ(vec_inf_norm(z.get()), 5);
  EXPECT_EQ(vec_min_norm(z.get()), 4.5);
  EXPECT_EQ(vec_1_norm(x.get()), 3);
  // The bound is inclusive, and so is the test for positive values in the next line, which accepts
  // 0.
  EXPECT_TRUE(vec_check_bound(x.get(), 2) && !vec_check_bound(x.get(), 1.5));
  EXPECT_TRUE(vec_check_positive(to_vec({0}).get()) && !vec_check_positive(x.get()));
  // A difference of 1e-17 still counts as equal, one of 1e-15 does not.
  EXPECT_TRUE(vec_equal(x.get(), to_vec({1e-17, -2, 1}).get()));
  EXPECT_FALSE(vec_equal(x.get(), to_vec({1e-15, -2, 1}).get()));
}

// A move of x that leaves one entry not finite, at each place of vectors of each length around those of the vector
// instructions, is undone to the bit: x and the copy hold the old values, which the move was given.
TEST(Vec, AMoveThatLeavesAnEntryNotFiniteIsUndone) {
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // Even places get tiny subnormal numbers, 0 at place 0 and 2 * 2^-1074 at place 2, and odd
  // places get ordinary negative ones. Undoing the move by arithmetic would lose the tiny ones.
  const auto old_value = [](std::size_t i) { return i % 2 ? -0.5 - double(i) : 0x1p-1074 * double(i); };
  for (const Complex bad : {Complex(inf), Complex(-inf), Complex(nan), Complex(1, inf), Complex(-1, nan)}) {
    for (std::size_t n = 1; n <= 9; ++n) {
      for (std::size_t at = 0; at <= n; ++at) {  // n: none
        SCOPED_TRACE(testing::Message() << bad << " at " << at << " of " << n);
        // The 7.0 stands for stale content, which the call must overwrite with the old values.
        std::vector<Complex> z(n), saved(n, 7.0);
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) z[i] = x[i] = old_value(i);
        bool given_old_values = true;
        const auto move = [&](auto xi, std::size_t i) {
          given_old_values = given_old_values && xi == old_value(i);
          const Complex value = i == at ? bad : Complex(-3.0 * double(i + 1));
          // One callable serves both vectors: given a double it returns the real part, given a
          // Complex the whole value.
          if constexpr (std::is_same_v<decltype(xi), double>)
            return value.real();
          else
            return value;
        };
        const bool finite = stays_finite_each(z, saved, move);
        std::vector<double> real_saved(n);
        const bool real_finite = stays_finite_each(x, real_saved, move);

        EXPECT_TRUE(given_old_values);
        EXPECT_EQ(finite, at == n);
        // The last two bad values have the finite real parts 1 and -1, so the real vector accepts
        // a move that the complex one has to undo.
        EXPECT_EQ(real_finite, at == n || bad.real() == 1 || bad.real() == -1);
        for (std::size_t i = 0; i < n; ++i) {
          EXPECT_EQ(saved[i], old_value(i));
          EXPECT_EQ(real_saved[i], old_value(i));
          EXPECT_EQ(z[i], finite ? Complex(-3.0 * double(i + 1)) : old_value(i));
          EXPECT_EQ(x[i], real_finite ? (i == at ? bad.real() : -3.0 * double(i + 1)) : old_value(i));
        }
        // The undone move has removed the bad entry, so it is put back before the search for it.
        if (at < n) z[at] = bad;
        EXPECT_EQ(all_finite_in(z), at == n);
      }
    }
  }
}

TEST(Vec, ResizingKeepsTheValuesAlsoWhenItFails) {
  const VecPtr z = to_vec({1i, 2i, 3i}, true);
  // Shrinking to 1 must not discard the other values, which reappear at length 3. The capacity
  // does not shrink along with the length.
  EXPECT_TRUE(vec_resize(z.get(), 1) && vec_resize(z.get(), 100) && vec_resize(z.get(), 3));
  EXPECT_EQ(z->capacity, 100);
  EXPECT_EQ(log_of([&] { EXPECT_FALSE(vec_resize(z.get(), -1)); }), lines({"ERROR: vec_resize: out of memory."}));
  EXPECT_EQ(to_values(*z), (Values{1i, 2i, 3i}));
  EXPECT_EQ(vec_new_cpx(-1), nullptr);
}

TEST(Vec, PrintingLeavesOutTheMiddleOfALongVector) {
  // Up to 26 entries are printed in full. From 27 on, 13 remain at either end, with dots between
  // them.
  const auto text = [](Index n) { return output_of([&] { vec_print_named(to_vec(Values(n, 1.5)).get(), "v"); }); };
  std::string half;
  for (int k = 0; k < 13; ++k) half += " 1.50 ";
  EXPECT_EQ(text(26), "v: (" + half + half + ")\n");
  EXPECT_EQ(text(27), "v: (" + half + " ... " + half + ")\n");
}

TEST(Vec, ThePrincipalSquareRoot) {
  // The values cover all signs of the imaginary part, the negative real axis, zero, and a number
  // whose squared magnitude overflows.
  for (const Complex z : {3. + 4i, 3. - 4i, -4. - 4i, -4. + 1i, -4. + 0i, 0i, 1e300 + 1e300i}) {
    Complex root;
    itex_cpx_sqrt(reinterpret_cast<double*>(&root), reinterpret_cast<const double*>(&z));
    // For z = 0 both sides are 0, so the comparison has to admit equality.
    EXPECT_LE(std::abs(root - std::sqrt(z)), 1e-15 * std::abs(root)) << z;
  }
}

}  // namespace
}  // namespace tessolv::test
