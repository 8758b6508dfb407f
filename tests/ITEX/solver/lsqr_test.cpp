/*
 * Compares a least-squares solver with results recomputed from small dense matrices. The fixture
 * owns one settings struct and one output struct; the tests change settings between runs, and a
 * setting such as damp or itnlim stays in force for the next run of the same test. Each run
 * overwrites the output, so results needed later are copied or taken out first. A vector placed in
 * output->var before a run asks for variances, and the pointer found there afterwards is the
 * result.
 */
#include "ITEX/corelib/solver/lsqr.hpp"

#include <gmock/gmock.h>

#include "ITEX/support.hpp"
#include "sparse/bitvec.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;

// Each row passes a different last argument, i + 1; rows that came out equal would leave the
// matrix with rank one.
Dense random_dense(Index rows, Index columns) {
  Dense a;
  for (Index i = 0; i < rows; ++i) a.push_back(random_values(columns, false, i + 1));
  return a;
}

// The column count comes from a[0], so a needs at least one row and no row shorter than the first.
Dense flipped(const Dense& a) {
  Dense t(a[0].size(), Values(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < t.size(); ++j) t[j][i] = a[i][j];
  }
  return t;
}

class LeastSquares : public testing::Test {
 protected:
  LeastSquares() { lsqr_init(&param, &output)->show = 0; }
  ~LeastSquares() override { lsqr_free(param, output); }

  lsqr_param* param;
  lsqr_output* output;
};

TEST_F(LeastSquares, SatisfiesTheNormalEquationsAndEstimatesItsNorms) {
  const Dense a = random_dense(12, 5);
  const Values b = random_values(12, false, 99);
  for (const int trans : {0, 1}) {
    for (const double damp : {0.0, 0.7}) {
      SCOPED_TRACE(testing::Message() << "trans " << trans << ", damp " << damp);
      // The old entries of x are 9, not 0, so adding the answer to them instead of replacing them
      // would break the normal equations below.
      const VecPtr x = to_vec(Values(5, 9.0));
      param->damp = damp;
      // For trans 1 the matrix is flipped beforehand, so both passes pose the same problem and can
      // be checked against a.
      lsqr(sparse(trans ? flipped(a) : a).get(), trans, x.get(), to_vec(b).get(), param, output);
      EXPECT_EQ(output->istop, 2);

      // The minimizer of |b - Ax|^2 + damp^2 |x|^2 satisfies A'r = damp^2 x. The vector damped
      // still holds x while r is formed and is scaled only then, by 0.49 for damp 0.7.
      Values r = b, damped = to_values(*x);
      axpy(-1.0, times(a, damped), r);
      scale(damp * damp, damped);
      EXPECT_LT(distance(times(flipped(a), r), damped), 1e-10);
      EXPECT_NEAR(output->xnorm, norm(*x), 1e-9);
      EXPECT_NEAR(output->r1norm, norm(r), 1e-9);
      EXPECT_NEAR(output->r2norm, std::hypot(norm(r), damp * norm(*x)), 1e-9);
    }
  }
}

TEST_F(LeastSquares, TheRestrictedFormEqualsThePlainOneOnTheSubmatrix) {
  const Dense a = random_dense(9, 9);
  const std::vector<Index> rows{7, 0, 4, 2, 8}, columns{1, 2, 6};
  const RsInfoPtr rs(rs_info_new(9));
  Dense part(rows.size());
  for (const Index j : columns) {
    set_bit(*rs->col_mask, j);
    // Selected columns are numbered compactly: 1, 2 and 6 become 0, 1 and 2, so x has three
    // entries.
    rs->col_map->p[j] = rs->col_cnt++;
    for (std::size_t k = 0; k < rows.size(); ++k) part[k].push_back(a[rows[k]][j]);
  }
  rs->first_col = columns[0];
  rs->row_lst->n = static_cast<unsigned>(rows.size());
  // The rows are deliberately unsorted: entry k of b belongs to rows[k], so b[0] goes with row 7.
  std::ranges::copy(rows, rs->row_lst->p);

  const SmatPtr A = sparse(a);
  const VecPtr b = to_vec(random_values(5, false)), x = make_vec(3), expected = make_vec(3), request = make_vec(1);
  output->var = request.get();
  lsqr(sparse(part).get(), 0, expected.get(), b.get(), param, output);
  const VecPtr variance(output->var);
  lsqr_rs(A.get(), 0, x.get(), b.get(), param, output, rs.get());
  EXPECT_LT(distance(to_values(*x), to_values(*expected)), 1e-12);
  EXPECT_LT(distance(to_values(*output->var), to_values(*variance)), 1e-10);

  const VecPtr product(smat_gemv_rs(1, A.get(), x.get(), 0, nullptr, rs.get()));
  EXPECT_LT(distance(to_values(*product), times(part, to_values(*x))), 1e-14);
  // x still holds the solution, which the factor 0 must discard; the factor 2 is undone by the
  // scaling with 0.5.
  smat_gemv_trans_rs(2, A.get(), b.get(), 0, x.get(), rs.get());
  scale(0.5, values(*x));
  EXPECT_LT(distance(to_values(*x), times(flipped(part), to_values(*b))), 1e-14);
}

TEST_F(LeastSquares, SaysWhyItStopped) {
  const SmatPtr A = sparse({{1, 0}, {0, 4}, {0, 0}});
  const VecPtr x = make_vec(2), request = make_vec(1);
  param->show = 1;
  const auto run = [&](const Values& b) {
    return output_of([&] { lsqr(A.get(), 0, x.get(), to_vec(b).get(), param, output); });
  };

  param->itnlim = 2;  // reached too, but the smallest code wins
  output->var = request.get();
  const std::string text = run({1, 1, 0});
  EXPECT_THAT(text, testing::StartsWith("LSQR            Least-squares solution of  Ax = b\n"));
  // The last column starts at |A'b| / |b|^2 = sqrt(17) / 2, about 2.1.
  EXPECT_THAT(text, HasSubstr("\n     0  0.00000e+00  1.414e+00  1.414e+00   1.0e+00  2.1e+00 \n"));
  EXPECT_THAT(text, HasSubstr("LSQR finished\nThe residual Ax - b is small enough, given ATOL and BTOL\n\n"));
  // Leaving null behind keeps later runs away from the vector that variance now owns. The expected
  // values are the diagonal of the inverse of A'A = diag(1, 16).
  const VecPtr variance(std::exchange(output->var, nullptr));
  EXPECT_LT(distance(to_values(*variance), {1, 1 / 16.0}), 1e-12);

  // b has parts along both singular values, 1 and 4, so one iteration cannot reach the solution.
  param->itnlim = 1;
  EXPECT_THAT(run({1, 1, 0}), HasSubstr("istop =       7"));

  // This b is orthogonal to both columns, so x = 0 is already optimal and the residual is b
  // itself, of norm 3.
  EXPECT_THAT(run({0, 0, 3}), testing::EndsWith("itnlim =        1\nThe exact solution is x = x0\n"));
  EXPECT_EQ(norm(*x), 0);
  EXPECT_EQ(output->r1norm, 3);
  EXPECT_EQ(output->r2norm, 3);
}

// A = diag(2, 3) times 2^a and b times 2^b. LSQR iterates on b at unit size: x and the estimates that have b's units
// are 2^b times what they are at b = (1, 1), to the bit, and its recurrences keep their squares in range in any units
// of A. Where the solution is out of range it stops with the last x that is finite, and estimates that are its own.
TEST_F(LeastSquares, AnswersInAnyUnits) {
  struct Units {
    int a, b;
  };
  const auto solve = [&](Units units, double damp) {
    const SmatPtr A = sparse({{2, 0}, {0, 3}});
    scale(std::ldexp(1.0, units.a), values(*A));
    const VecPtr x = make_vec(2), b = to_vec({std::ldexp(1.0, units.b), std::ldexp(1.0, units.b)});
    // damp has the units of A and must grow with it, or the damped problem would change shape.
    param->damp = std::ldexp(damp, units.a);
    lsqr(A.get(), 0, x.get(), b.get(), param, output);
    EXPECT_TRUE(all_finite(*x));
    const VecPtr r = to_vec(times(to_dense(*A), to_values(*x)));
    scale(-1.0, values(*r));
    axpy(1.0, values(*b), values(*r));
    EXPECT_NEAR(std::abs(output->r1norm) / norm(*b), norm(*r) / norm(*b), 1e-15);
    return std::pair{to_values(*x), *output};
  };
  const auto in_units = [](Values x, int exponent) {
    // ldexp changes only the exponent, so within the normal range it adds no rounding and exact
    // comparison is fair.
    for (Complex& value : x) value = std::ldexp(value.real(), exponent);
    return x;
  };
  for (const double damp : {0.0, 0.5}) {
    const auto [x, unit] = solve({0, 0}, damp);
    // A square of 2^600 is 2^1200, beyond the double range, so recurrences on unscaled values
    // would overflow or vanish.
    for (const Units units : {Units{0, 600}, {0, -600}, {0, 1000}, {-600, 0}, {600, 0}, {-600, -600}, {1000, 1000}}) {
      SCOPED_TRACE(testing::Message() << "A times 2^" << units.a << ", b times 2^" << units.b << ", damp " << damp);
      const auto [scaled_x, scaled] = solve(units, damp);
      EXPECT_EQ(scaled.istop, unit.istop);
      EXPECT_EQ(scaled.itn, unit.itn);
      if (units.a == 0) {
        EXPECT_EQ(scaled_x, in_units(x, units.b));
        EXPECT_EQ(scaled.r1norm, std::ldexp(unit.r1norm, units.b));
        EXPECT_EQ(scaled.xnorm, std::ldexp(unit.xnorm, units.b));
      } else {
        // x scales by 2^(b - a), so the opposite exponent brings it back to unit size.
        EXPECT_LT(distance(in_units(scaled_x, units.a - units.b), x), 1e-15);
        EXPECT_NEAR(std::ldexp(scaled.xnorm, units.a - units.b), unit.xnorm, 1e-15);
      }
    }
  }

  const auto [x, out] = solve({-1000, 1000}, 0);  // x would be about 2^1999
  EXPECT_EQ(out.istop, 8);
  // The only finite iterate is the starting one, zero.
  EXPECT_EQ(x, Values(2, 0.0));
}

}  // namespace
}  // namespace tessolv::test
