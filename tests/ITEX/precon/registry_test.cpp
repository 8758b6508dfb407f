// What holds for every class in the registry, and how fast PCG is with the usual ones.
#include <array>
#include <cstring>
#include <set>

#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/solver/krylov.hpp"
#include "ITEX/precon/problems.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using Names = std::set<std::string>;

// The set-up of these two always fails, so the tests below expect that and stop there.
const Names unavailable{"SAINV", "BAINV"};
const Names for_saddle_points{"AUGBLOCK", "CP_DIRECT", "SCHILDERS"};
const Names for_general_storage{"XFSAI", "MFSAI", "AML", "AMG", "SMAGGR"};
// These classes improve on the x they are given, so a destination with old contents changes their
// result unless it is cleared first.
const Names starting_from_x{"SOR", "AML", "AMG", "SMAGGR"};
const Names for_complex_matrices{"DUMMY", "DIAG", "LU", "MILDLT", "ILDLT_SP"};

class EveryClass : public Quiet, public testing::WithParamInterface<int> {
 protected:
  // Must stay ahead of storage, whose initializer reads it: members are initialized in the order
  // of their declaration.
  const std::string name = preconditioners[GetParam()].name;
  const int storage = for_general_storage.contains(name) ? SMAT_GENERAL : SMAT_SYMMETRIC;

  // At its defaults, but with the parts or blocks that a class cannot do without.
  PreconPtr make(Index n) {
    PreconPtr M = adopt(precon_new_by_name(name.c_str()));
    // Two blocks, of 1 and n - 1 rows, which add up to the order for every n above 1.
    if (name == "BLOCKLU") std::ranges::copy(std::array{2, 1, n - 1}, M->iparam);
    if (name != "PARILDLT") return M;
    // The fixture keeps both permutations, so they outlive a preconditioner made in the body of a
    // test.
    order_ = new_perm(identity_permutation(n));
    tree_ = new_perm(std::array{0, 0, 0, n - 1});
    return adopt(precon_parildlt_create_param(tree_.get(), 0, 0, 1e-3, 1e-8, 2, 0.1, 1, 0, 10, 1, order_.get()));
  }

  SmatPtr suitable_matrix() const {
    // Both matrices have order 30: 25 unknowns and 5 constraints, or a grid of 6 by 5.
    return for_saddle_points.contains(name) ? saddle_point() : sparse(laplacian(6, 5), storage);
  }

 private:
  Owned<perm> order_, tree_;
};

TEST_P(EveryClass, IsMadeByNameAndFreedWithoutSetUp) {
  std::string lower_case = name;
  for (char& c : lower_case) c = static_cast<char>(std::tolower(c));
  EXPECT_EQ(adopt(precon_new_by_name(lower_case.c_str()))->create, preconditioners[GetParam()].create);
}

// A first answer is kept, then the same object is set up on 3·A and once more on A. Every later
// answer must have the same bits, so neither state from an earlier set-up nor old contents of the
// destination may leak in.
TEST_P(EveryClass, ResultDependsOnTheLastSetUpAndOnBAlone) {
  const SmatPtr A = suitable_matrix(), earlier = suitable_matrix();
  scale(3, values(*earlier));
  const PreconPtr M = make(A->m);
  ASSERT_EQ(set_up_quietly(*M, *A) != 0, !unavailable.contains(name));
  if (unavailable.contains(name)) return;
  const Values b = random_values(A->m, false), expected = applied(*M, b);
  // Rules out an answer of zero, which would satisfy all the comparisons below.
  EXPECT_GT(distance(expected, Values(A->m)), 0.01);

  ASSERT_NE(set_up_quietly(*M, *earlier), 0);
  ASSERT_NE(set_up_quietly(*M, *A), 0);
  // NaN spreads through arithmetic, so a class that reads the old x gives itself away.
  const VecPtr rhs = to_vec(b), same = to_vec(b), stale = to_vec(Values(A->m, NAN));
  EXPECT_EQ(to_values(*VecPtr(M->apply(nullptr, M.get(), rhs.get()))), expected);
  EXPECT_EQ(to_values(*precon_solve(same.get(), M.get(), same.get())), expected);
  if (starting_from_x.contains(name)) clear(*stale);
  EXPECT_EQ(to_values(*precon_solve(stale.get(), M.get(), rhs.get())), expected);
  EXPECT_EQ(to_values(*rhs), b);

  if (!M->apply_trans) return;
  const VecPtr u = to_vec(random_values(A->m, false, 2));
  // Taken before the transposed solve overwrites u. It is uᵀ(M⁻¹b), since stale holds M⁻¹b by now,
  // and must equal (M⁻ᵀu)ᵀb. AUGBLOCK gets a wider tolerance.
  const double forward = dot(values(*u), values(*stale));
  precon_solve_trans(u.get(), M.get(), u.get());
  EXPECT_NEAR(dot(values(*u), values(*rhs)), forward, name == "AUGBLOCK" ? 1e-5 : 1e-11);
}

TEST_P(EveryClass, SuccessOnSingularLeadingBlocksMeansAFiniteResult) {
  // The leading 2×2 block has determinant 400 - 400 = 0, though the whole matrix has -20. In the
  // next matrix the leading block is all zeros, yet the whole is a permutation.
  const Dense singular_pair{{20, 20, 0}, {20, 20, 1}, {0, 1, 1}};
  const Dense zero_diagonal{{0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}};
  for (const Dense& rows : {singular_pair, zero_diagonal}) {
    const SmatPtr without_zeros = sparse(rows, storage), with_zeros = copy_of(*without_zeros);
    // The same matrix with zero diagonals stored instead of absent, since a class may find its
    // pivots by looking for a stored entry.
    insert_zero_diagonals(*with_zeros);
    for (smat* A : {without_zeros.get(), with_zeros.get()}) {
      const PreconPtr M = make(A->m);
      if (name == "SMAGGR") M->iparam[0] = 1;  // the block size
      // A refusal is a valid answer; only a set-up that reports success owes a finite result.
      if (!set_up_quietly(*M, *A)) continue;
      EXPECT_TRUE(std::ranges::all_of(applied(*M, random_values(A->m, false)), is_finite<Complex>)) << A->nnz;
    }
  }
}

TEST_P(EveryClass, ServesOrRefusesAComplexMatrix) {
  const SmatPtr A = to_smat(random_matrix(storage == SMAT_GENERAL ? 13 : 6, grid(6, 5)));
  const PreconPtr M = make(A->m);
  ASSERT_EQ(set_up_quietly(*M, *A) != 0, for_complex_matrices.contains(name));
  if (!for_complex_matrices.contains(name) || name == "DUMMY") return;
  const Values v = random_values(A->m, true);
  // A loose bound, the size of v itself, because several of these classes only approximate the
  // inverse.
  EXPECT_LT(defect(*M, *A, v), distance(v, Values(A->m)));
}

// Only DUMMY reads no values. The others refuse a structure in one line, and keep what they were set up on.
TEST_P(EveryClass, RefusesAMatrixWithoutValues) {
  const SmatPtr A = suitable_matrix(), pattern = structure_of(*A);
  const PreconPtr M = make(A->m);
  if (name == "DUMMY" || unavailable.contains(name)) {
    EXPECT_EQ(set_up_quietly(*M, *pattern), name == "DUMMY");
    return;
  }
  ASSERT_NE(set_up_quietly(*M, *A), 0);
  const Values b = random_values(A->m, false), expected = applied(*M, b);
  const precon_t before = *M;
  // Starts at a value other than 0, so the 0 expected below must come from the call.
  int result = -1;
  const std::string log = log_of([&] { output_of([&] { result = precon_setup(M.get(), pattern.get()); }); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(log, "[TESSOLV/ML]>> ERROR: " + std::string(M->name) + ": the matrix has no values, only a structure.\n");
  // The record is unchanged byte for byte, so the refusal has to come before anything is written
  // to it. The application after it covers the factors, which the record only points to.
  EXPECT_EQ(std::memcmp(&before, M.get(), sizeof before), 0);
  EXPECT_EQ(applied(*M, b), expected);
}

// A matrix without entries needs no values, so its set-up does not depend on whether it has an array for them.
TEST_P(EveryClass, TakesAMatrixWithoutEntriesWithOrWithoutItsValueArray) {
  Shape shape{.rows = 6, .columns = 6, .symmetric = storage == SMAT_SYMMETRIC};
  const SmatPtr empty = make_smat(shape, 0);
  shape.valued = false;
  const SmatPtr pattern = make_smat(shape, 0);
  ASSERT_EQ(pattern->a, nullptr);
  // Success and refusal are both accepted, as long as the two matrices get the same result.
  EXPECT_EQ(set_up_quietly(*make(6), *pattern), set_up_quietly(*make(6), *empty));
}

// The class name becomes part of the test name, so names in the registry must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Registry, EveryClass, testing::Range(0, int{ITEX_PRECON_KINDS}),
                         [](const auto& row) { return std::string(preconditioners[row.param].name); });

using Convergence = Quiet;

TEST_F(Convergence, PcgOnTheLaplacianInEitherStorage) {
  // The expected iteration counts, met to within one in both storages. The diagonal is 4
  // throughout, so DIAG only rescales and its 58 is the count of plain conjugate gradients.
  const std::pair<precon_t* (*)(), int> cases[]{{precon_diag_create, 58},    {precon_ilu0_create, 29},
                                                {precon_sor_create, 23},     {precon_ldlt_create, 8},
                                                {precon_cholesky_create, 8}, {precon_ildltpm_create, 8}};
  for (const int type : {2, 11}) {
    const Matrix a = stencil(type, grid(30, 30), 4);
    const auto A = borrow(a);
    // The right-hand side is A times a vector of ones, so the exact solution is known.
    const VecPtr b = to_vec(a.times(Values(a.n, 1)));
    for (const auto& [create, steps] : cases) {
      const PreconPtr M = ready(create(), *A);
      const VecPtr x = make_zero_vec(a.n);
      const Outcome outcome = pcg({*A, *x, *b, M.get()}, {.maxiter = 100, .epsilon = 1e-8});
      EXPECT_NEAR(outcome.iterations, steps, 1) << M->name;
      EXPECT_LT(distance(to_values(*x), Values(a.n, 1)), 1e-6) << M->name;
    }
  }
}

}  // namespace
}  // namespace tessolv::test
