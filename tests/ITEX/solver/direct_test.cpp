/*
 * Drives the direct solver through its C entry points and through the C++ functions beneath them,
 * from analysis and factorization to solution and refinement. Most tests build a right-hand side
 * from a known solution and measure the distance to it. The others pin down how trouble is told:
 * an exception inside, exit code 9 or an assertion at the C interface, and a returned code where x
 * is merely not finite. Death tests run their statement in a child process, so the test itself
 * goes on.
 */
#include "ITEX/corelib/solver/direct.hpp"

#include <gmock/gmock.h>

#include <numeric>

#include "ITEX/corelib/precon/precon.hpp"
#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::ExitedWithCode;
using testing::HasSubstr;

class Bridge : public testing::Test {
  ScopedLogLevel quiet_{silent_level};
};

TEST_F(Bridge, SolvesEveryKindFromEitherBaseAndInPlace) {
  for (const int type : {11, -2, 13, 6}) {
    SCOPED_TRACE(type);
    const Matrix a = random_matrix(type, grid(7, 6));
    const Values solution = random_values(a.n, a.complex());
    const auto one_based = borrow(a);
    const SmatPtr zero_based = to_smat(a);
    for (smat* const A : {one_based.get(), zero_based.get()}) {
      const DirectPtr lu(direct_factorize_using(A, "tessolv"));
      EXPECT_EQ(lu->backend->mtype, type);
      EXPECT_GE(factor_entries(*lu), A->nnz);
      // The eigenvalue counts are filled in for type -2 alone; there they add up to n, so no
      // eigenvalue was counted as zero.
      EXPECT_EQ(A->num_pos_eig + A->num_neg_eig, type == -2 ? a.n : 0);

      const VecPtr b = to_vec(a.times(solution), a.complex()), x = make_zero_vec(a.n, a.complex());
      EXPECT_EQ(itex_tessolv_solve_iterative(lu.get(), x.get(), b.get()), 0);
      EXPECT_LT(distance(to_values(*x), solution), 1e-12);
      // The in-place solve comes last because it overwrites b, which the solve above and its
      // refinement still need as the right-hand side.
      EXPECT_EQ(direct_solve(lu.get(), b.get(), b.get()), 0);
      EXPECT_LT(distance(to_values(*b), solution), 1e-12);
    }
  }
}

TEST_F(Bridge, CompletesAMissingDiagonal) {
  // Each has as many entries as rows, and neither is diagonal.
  for (const Dense& rows : {Dense{{2, 1}, {1, 0}}, Dense{{0, 3, 1}, {3, 0, 0}, {1, 0, 5}}}) {
    // Just the upper triangle counts: 2 and 1 make two entries for two rows, and 3, 1 and 5 make
    // three for three. Comparing the number of entries with n would therefore take both matrices
    // for diagonal ones.
    const SmatPtr A = sparse(rows, SMAT_SYMMETRIC);
    const Values solution = random_values(A->m, false);
    const VecPtr b = to_vec(times(rows, solution));
    EXPECT_EQ(itex_tessolv_fact_solve(A.get(), b.get()), 0);
    EXPECT_LT(distance(to_values(*b), solution), 1e-13);
    // The first determinant is −1, which means one negative eigenvalue of two. The second is −45
    // with a trace of 5, which rules out three negative ones and leaves one.
    EXPECT_EQ(A->num_neg_eig, 1);
  }
}

// The analysis of a structure ends as every failure of the solver does, also when a diagonal must be completed.
TEST_F(Bridge, RefusesAStructureWithoutValues) {
  // Replaces the silent level of the fixture for this scope, since the text of the message is
  // matched below.
  const ScopedLogLevel loud(status_level);
  for (const Dense& rows : {Dense{{2, 1}, {1, 2}}, Dense{{0, 1}, {1, 2}}}) {
    const SmatPtr pattern = structure_of(*sparse(rows, SMAT_SYMMETRIC));
    EXPECT_EXIT(itex_tessolv_analyse(pattern.get()), ExitedWithCode(9), "error in analysis: -7");
  }
}

TEST_F(Bridge, UsesTheGivenOrder) {
  constexpr Index n = 30;
  Graph star{n};
  for (Index i = 1; i < n; ++i) star.edges.emplace_back(0, i);
  const SmatPtr A = to_smat(stencil(-2, star, n));
  // p is taken by value because order merely points into it; the copy lives until the factor has
  // been counted.
  const auto entries_in_order = [&](std::vector<Index> p) {
    const ::perm order{n, p.data()};
    const DirectPtr lu(itex_tessolv_setup(A.get(), &order));
    EXPECT_EQ(lu->perm->p[p[0]], 1);
    lu->backend->iparam[12] = 0;  // a matching would order the matrix itself
    EXPECT_EQ(itex_tessolv_analyse_fct(lu.get(), A.get()), 1);
    return factor_entries(*lu);
  };
  std::vector<Index> p(n);
  std::iota(p.begin(), p.end(), 0);
  // Eliminating the hub first couples all other points and fills the triangle, 30 · 31 / 2 = 465
  // entries. Eliminating it last creates no fill and leaves 30 + 29 = 59, so a factor of 4 has
  // ample margin.
  EXPECT_GT(entries_in_order(p), 4 * entries_in_order({p.rbegin(), p.rend()}));
}

TEST_F(Bridge, ReadsSettingsUpToTheFirstMistake) {
  struct Case {
    const char* text;
    int entry_7, entry_9;
    const char* line;
  };
  const SmatPtr A = sparse({{2, 1}, {1, 2}}, SMAT_SYMMETRIC);
  // A pair takes effect once the character after it has been accepted: in "7:1;9:8" the semicolon
  // leaves even entry 7 at its default 0, while "7:1,9:x" has already stored the 1. An index out
  // of range is reported and skipped, and reading goes on, so 9:8 still counts.
  for (const Case& c : {Case{"7:1, 9:+8", 1, 8, "Setting  iparam[ 9] = 8"},
                        {"7:1;9:8", 0, 12, "Expected `,', found `;'."},
                        {"7:1,9:x", 1, 12, "Expected value, found `x'."},
                        {"7=1", 0, 12, "Expected `:', found `='."},
                        {"64:1,-1:1,9:8", 0, 8, "Index 64 is out of range."},
                        {"", 0, 12, "TESSOLV analysis took"}}) {
    SCOPED_TRACE(c.text);
    DirectPtr lu;
    EXPECT_THAT(log_of([&] { lu.reset(itex_tessolv_analyse_iparam(A.get(), c.text, 0)); }), HasSubstr(c.line));
    EXPECT_EQ(lu->backend->iparam[7], c.entry_7);
    EXPECT_EQ(lu->backend->iparam[9], c.entry_9);
    EXPECT_EQ(lu->backend->mtype, -2);
  }
}

TEST_F(Bridge, FailsByExceptionInsideAndByExitOutside) {
  const SmatPtr A = sparse({{1, 0}, {0, 0}}, SMAT_SYMMETRIC);
  try {
    factorize_directly(*A);
    ADD_FAILURE();
  } catch (const DirectFailure& failure) {
    EXPECT_EQ(failure.error, Error::numerical);  // although the solver's code for row 2 is that of no memory
  }
  const ScopedLogLevel loud(status_level);
  EXPECT_EXIT(direct_factorize(A.get()), ExitedWithCode(9), "TESSOLV error in factorization: -2");
  // An unknown solver name ends nothing: it is logged, and the caller gets a null pointer.
  EXPECT_THAT(log_of([&] { EXPECT_EQ(direct_factorize_using(A.get(), "other"), nullptr); }),
              HasSubstr("Direct solver other not available!"));

  direct_backend backend{};
  // The variable is unset in the child process, so later tests keep their environment. The
  // parentheses make the comma expression a single macro argument.
  EXPECT_EXIT((unsetenv("OMP_NUM_THREADS"), tessolv_set_default(A.get(), backend.iparam, &backend.mtype)),
              ExitedWithCode(9), "");
}

TEST_F(Bridge, StalledRefinementIsNoFailure) {
  const SmatPtr A = to_smat(random_matrix(11, grid(5, 5)));
  const DirectPtr lu = factorize_directly(*A);
  const VecPtr b = to_vec(random_values(A->m, false)), x = make_vec(A->m);
  scale(1.95, values(*A));  // each step of refinement on the old factor now shrinks the residual by only 0.95
  // Ten steps are allowed, but the refinement gives up after four because they gain too little.
  // That must count as an ordinary end, without an exception.
  lu->backend->iparam[7] = 10;
  EXPECT_NO_THROW(solve_directly(*lu, *x, *b));
  EXPECT_THAT(log_of([&] { tessolv_print_solv_stats(lu->backend); }), HasSubstr("Iter. ref. steps:             4"));
}

TEST_F(Bridge, NullArgumentsAreReportedBeforeTheyAreRead) {
  const SmatPtr A = sparse({{2, 1}, {1, 2}}, SMAT_SYMMETRIC);
  const DirectPtr lu = factorize_directly(*A);
  const VecPtr x = make_zero_vec(2), b = to_vec({3, 3});
  EXPECT_DEATH(direct_solve(lu.get(), nullptr, b.get()), "Assertion `self != NULL && sol != NULL && rhs != NULL'");
  EXPECT_DEATH(itex_tessolv_solve(nullptr, x.get(), b.get()), "Assertion `self != NULL && sol != NULL");
  EXPECT_DEATH(itex_tessolv_solve_iterative(lu.get(), x.get(), nullptr), "Assertion `self != NULL && sol != NULL");
  EXPECT_DEATH(itex_tessolv_factorize(lu.get(), nullptr), "Assertion `self != NULL && A != NULL'");
  EXPECT_DEATH(itex_tessolv_analyse(nullptr), "Assertion `A != NULL'");
  EXPECT_DEATH(direct_factorize_using(A.get(), nullptr), "Assertion `name != NULL'");
  EXPECT_DEATH(direct_fact_solve(nullptr, x.get(), b.get()), "Assertion `A != NULL'");
}

// No factor can make a finite x of these right-hand sides, whose solutions overflow: neither one in double precision
// nor one in single.
TEST_F(Bridge, AnXThatIsNotFiniteIsAFailureThatEndsNoProcess) {
  const SmatPtr overflowing = sparse({{2e-10, 1e-10}, {1e-10, 2e-10}}, SMAT_SYMMETRIC);
  // The inverse is [2 −1; −1 2]/3e-10, so the first entry of x would be 0.9e300/3e-10 = 3e309,
  // beyond the largest double of about 1.8e308.
  const VecPtr huge = to_vec({1e300, 1.1e300}), x = make_zero_vec(2);
  EXPECT_EQ(direct_fact_solve(overflowing.get(), x.get(), huge.get()), -4);
  EXPECT_FALSE(all_finite(*x));

  const DirectPtr lu(direct_factorize(overflowing.get()));
  EXPECT_EQ(itex_tessolv_solve(lu.get(), x.get(), huge.get()), -4);
  EXPECT_EQ(solve_directly(*lu, *x, *huge), -4);
  EXPECT_EQ(itex_tessolv_solve_iterative(lu.get(), x.get(), huge.get()), -4);
  const VecPtr modest = to_vec({3e-10, 3e-10});
  // The same factor must still serve after the failed solves: each entry of x is (6e-10 −
  // 3e-10)/3e-10 = 1.
  EXPECT_EQ(direct_solve(lu.get(), x.get(), modest.get()), 0);
  EXPECT_LT(distance(to_values(*x), {1, 1}), 1e-14);

  const DirectPtr single(itex_tessolv_analyse_iparam(overflowing.get(), "28:1,7:1", 0));
  EXPECT_EQ(itex_tessolv_factorize(single.get(), overflowing.get()), 0);
  const VecPtr y = make_zero_vec(2);
  EXPECT_EQ(itex_tessolv_solve(single.get(), y.get(), huge.get()), -4);
  EXPECT_FALSE(all_finite(*y));

  // A Krylov method that applies the factor stops on the vector, and keeps x.
  const PreconPtr M(precon_new_by_name("LU"));
  ASSERT_EQ(precon_setup(M.get(), overflowing.get()), 1);
  const VecPtr start = make_zero_vec(2);
  EXPECT_EQ(solve_pcg(overflowing.get(), start.get(), huge.get(), M.get(), 50, 1e-8, nullptr), 1);
  EXPECT_TRUE(all_finite(*start));
  solver report{};
  EXPECT_EQ(solve_gmresdr(overflowing.get(), start.get(), huge.get(), M.get(), 50, 1e-8, &report), 1);
  EXPECT_TRUE(all_finite(*start));
  // The report must not claim convergence either: its residual stays above the tolerance that was
  // asked for.
  EXPECT_GT(report.rel_residual, 1e-8);
}

}  // namespace
}  // namespace tessolv::test
