/*
 * Checks the block preconditioners by working backwards: a test picks a solution v, multiplies it
 * by the matrix that the method should invert, and expects the solve to return v. Splitting forms
 * those products densely, apart from the sparse code under test. The other tests cover the default
 * block sizes, sizes that must be refused and options that are only reported in the log. A
 * preconditioner has to be set up on a matrix before it is applied.
 */
#include <gmock/gmock.h>

#include "ITEX/precon/applied.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;

class BlockPrecon : public testing::Test {
  ScopedLogLevel quiet_{silent_level};
};

// The splitting A = L + D + U along the given block sizes, as dense matrices.
struct Splitting {
  Dense A;
  std::vector<int> sizes;

  // Subtracts block sizes from i until the rest falls inside a block: with {3, 1, 6, 2}, row 5
  // leaves 2, then 1, which is below 6, so the result is block 2. Needs i below the sum of the
  // sizes.
  int block_of(std::size_t i) const {
    int block = 0;
    while (i >= static_cast<std::size_t>(sizes[block])) i -= sizes[block++];
    return block;
  }

  // (l·L + d·D + u·U)·x
  Values times(double l, double d, double u, const Values& x) const {
    Dense M = A;
    for (std::size_t i = 0; i < M.size(); ++i) {
      for (std::size_t j = 0; j < M.size(); ++j) {
        M[i][j] *= block_of(j) < block_of(i) ? l : block_of(j) > block_of(i) ? u : d;
      }
    }
    return test::times(M, x);
  }
};

TEST_F(BlockPrecon, ExactBlocksGiveTheClassicalSplittings) {
  constexpr double omega = 1.3;
  for (const int type : {11, 2}) {
    const Matrix a = random_matrix(type, random_graph(12, 5, 1));
    const auto A = borrow(a);
    const Splitting split{to_dense(*to_smat(a)), {3, 1, 6, 2}};
    const Values v = random_values(a.n, false);
    const auto inverse = [&](int method, const Values& b) {
      const PreconPtr M = adopt(precon_block_gs_create_param(4, split.sizes.data(), method, omega));
      EXPECT_EQ(set_up_quietly(*M, *A), 1);
      // Starts at 99, so that a solve that relied on the old content of x would miss v.
      const VecPtr x = to_vec(Values(a.n, 99.0));
      return to_values(*precon_solve(x.get(), M.get(), to_vec(b).get()));
    };
    EXPECT_LT(distance(inverse(ITEX_RELAX_JAC, split.times(0, 1, 0, v)), v), 1e-13);
    EXPECT_LT(distance(inverse(ITEX_RELAX_GS, split.times(1, 1, 0, v)), v), 1e-13);
    EXPECT_LT(distance(inverse(ITEX_RELAX_SOR, split.times(1, 1 / omega, 0, v)), v), 1e-13);
    // (D + L)·D⁻¹·(D + U)·x = (D + L)·v holds if (D + U)·x = D·v.
    const Values x = inverse(ITEX_RELAX_SGS, split.times(1, 1, 0, v));
    EXPECT_LT(distance(split.times(0, 1, 1, x), split.times(0, 1, 0, v)), 1e-13);
  }
}

TEST_F(BlockPrecon, WithoutSizesTheBlocksAreEven) {
  // Eleven rows in three blocks give 11 / 3 = 3 rows each, and the last block also takes the two
  // left over.
  const SmatPtr A = to_smat(random_matrix(2, random_graph(11, 5, 2)));
  const Values v = random_values(11, false), b = Splitting{to_dense(*A), {3, 3, 5}}.times(1, 1, 0, v);
  const PreconPtr lu = adopt(precon_new_by_name("BLOCKLU")), gs = adopt(precon_new_by_name("BLOCKGS"));
  gs->iparam[2] = 7;
  for (precon_t* M : {lu.get(), gs.get()}) {
    // Another matrix comes first, so that anything the second set-up failed to replace would spoil
    // the solve.
    ASSERT_EQ(set_up_quietly(*M, *to_smat(stencil(11, grid(4), 2))), 1);
    ASSERT_EQ(set_up_quietly(*M, *A), 1);
    EXPECT_LT(distance(applied(*M, b), v), 1e-3);
  }
}

TEST_F(BlockPrecon, BlocksThatDoNotFitAreRefused) {
  const SmatPtr A = sparse({{1, 0, 1}, {0, 1, 1}, {1, 1, 0}});
  // {4, -1} and {3, 0} add up to three rows but hold a size below one. {2, 1} fits, but its last
  // block is the single entry 0.
  const std::vector<int> cases[] = {{1, 1}, {2, 2}, {4, -1}, {3, 0}, {2, 1}, {}};
  for (const std::vector<int>& sizes : cases) {
    const int count = static_cast<int>(sizes.size());
    for (precon_t* M :
         {precon_blocklu_create_param(count, sizes.data()), precon_block_gs_create_param(count, sizes.data(), 0, 1)}) {
      EXPECT_THAT(log_of([&] { EXPECT_EQ(precon_setup(adopt(M).get(), A.get()), 0); }), HasSubstr("block"));
    }
  }
  EXPECT_DEATH(precon_blocklu_create_param(5, nullptr), "num_blocks < 5");
}

TEST_F(BlockPrecon, UnknownOptionsAreReported) {
  const SmatPtr A = sparse({{2, 0}, {1, 2}});
  const PreconPtr M = adopt(precon_block_gs_create_param(2, nullptr, 9, 1));
  EXPECT_STREQ(M->name, "BLOCK-unknown");
  for (const auto& [kind, line] : {std::pair{11, "DIAG not supported."}, {29, "unknown not supported."}}) {
    M->iparam[2] = kind;
    output_of([&] { EXPECT_THAT(log_of([&] { EXPECT_EQ(precon_setup(M.get(), A.get()), 1); }), HasSubstr(line)); });
  }
  EXPECT_THAT(log_of([&] { applied(*M, {1, 3}); }), HasSubstr("Unknown method."));
  M->iparam[1] = ITEX_RELAX_GS;
  // With an unknown kind the blocks stay unsolved: x₀ = 1 and x₁ = 3 − 1·1 = 2, where dividing by
  // the diagonal would give 0.5 and 1.25.
  EXPECT_EQ(applied(*M, {1, 3}), Values({1, 2}));
}

}  // namespace
}  // namespace tessolv::test
