/*
 * Runs three multigrid families, AML, AMG and SMAGGR, on problems whose solution is known because
 * b is computed from it. They share one hierarchy struct, so a table of create, set-up and cycle
 * functions can drive them through the same checks. The set-up must succeed before a cycle runs,
 * and each cycle improves the x it is given. Further tests cover matrices that cannot be
 * coarsened, the stopping rules and step counts of the solvers, the same classes as
 * preconditioners of Krylov methods, and refused input.
 */
#include <gmock/gmock.h>

#include <functional>

#include "ITEX/corelib/solver/krylov.hpp"
#include "ITEX/precon/applied.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;

using AmlPtr = Owned<aml, ReleaseWith<aml_free>>;

class Multigrid : public testing::Test {
  ScopedLogLevel quiet_{silent_level};
};

Matrix laplacian(Index m, int type = 11) { return stencil(type, grid(m, m), 4); }

// Two unknowns on each point of the grid, whose Laplacians are coupled by [2 1; 1 3].
Matrix coupled_laplacians(Index m) {
  constexpr double coupling[2][2] = {{2, 1}, {1, 3}};
  std::vector<Triplet> entries;
  for (const auto& [i, j, value] : laplacian(m).triplets()) {
    // k counts through the 2 by 2 block: k / 2 is its row and k % 2 its column. For k = 2 the
    // entry lands in row 2i + 1, column 2j, multiplied by 1. The two unknowns of a point are
    // neighbours in the numbering, as block size 2 requires.
    for (const Index k : {0, 1, 2, 3})
      entries.push_back({2 * i + k / 2, 2 * j + k % 2, value * coupling[k / 2][k % 2]});
  }
  return {11, 2 * m * m, entries};
}

// Members are initialized in the order of declaration, and each uses earlier ones: A borrows a,
// and b needs both a and solution. Reordering them would read members that are not yet built.
struct Problem {
  Matrix a;
  Wrapper<smat> A = borrow(a);
  Values solution = random_values(a.n, false);
  VecPtr b = to_vec(a.times(solution)), x = make_zero_vec(a.n);

  double error() const { return distance(to_values(*x), solution); }
};

struct Variant {
  const char* name;
  aml* (*create)();
  std::function<int(aml*, smat*)> set_up;
  std::function<void(aml*, vec*, const vec*)> cycle;
  int cycles;  // that bring the error below 1e-6
  // Chooses the coupled matrix with two unknowns per point, in place of the plain Laplacian.
  bool blocks = false;
};

// configure runs after the single smoothing steps are set, so it can override them, and before
// aml_setup, so that its choices are in place when the levels are built. The capture is by value
// because the returned Variant outlives this call.
Variant aml_with(const char* name, int cycles, void configure(aml_param&)) {
  const auto set_up = [=](aml* ml, smat* A) {
    ml->param->pre_smooth = ml->param->pst_smooth = 1;
    configure(*ml->param);
    return aml_setup(ml, A);
  };
  return {name, aml_new, set_up, aml_solve, cycles};
}

Variant amg_with(const char* name, int cycles, int block_size) {
  return {name,
          amg_new,
          [=](aml* ml, smat* A) { return amg_setup_matrix(ml, A, block_size); },
          [](aml* ml, vec* x, const vec* b) { amg_solve_rec(ml, 0, x, b, 0); },
          cycles,
          block_size > 1};
}

Variant smaggr_with(const char* name, int cycles, int block_size) {
  return {name,
          smaggr_new,
          [=](aml* ml, smat* A) { return smaggr_setup_matrix(ml, A, block_size); },
          [](aml* ml, vec* x, const vec* b) { smaggr_solve_rec(ml, 0, x, b); },
          cycles,
          block_size > 1};
}

// A later test picks entries 0 and 1 by index, so these two must keep their places. The cycle
// counts are upper bounds for each method: 3 are enough with ILUT, while Gauss-Seidel is given 60.
const Variant variants[] = {
    aml_with("AML, ILUT", 3, [](aml_param&) {}),
    aml_with("AML, Gauss-Seidel", 60, [](aml_param& p) { p.smoothing_method = AML_SMOOTHING_GS; }),
    aml_with("AML, plain correction", 3, [](aml_param& p) { p.correction_method = AML_CORRECTION_AMG; }),
    aml_with("AML, left Schur", 3, [](aml_param& p) { p.projection_method = AML_PROJECTION_LEFT_SCHUR; }),
    aml_with("AML, independent blocks", 4, [](aml_param& p) { p.coarsening_method = AML_COARSENING_BLOCK_IS; }),
    amg_with("AMG", 5, 0),
    amg_with("AMG by blocks", 11, 2),
    smaggr_with("SMAGGR", 24, 1),
    smaggr_with("SMAGGR by blocks", 24, 2),
};

TEST_F(Multigrid, CyclesConvergeAndLeaveTheSolutionAlone) {
  for (const Variant& variant : variants) {
    for (const int type : {11, 2}) {
      SCOPED_TRACE(testing::Message() << variant.name << ", type " << type);
      const Matrix full = variant.blocks ? coupled_laplacians(24) : laplacian(24);
      Problem p{Matrix(type, full.n, full.triplets())};
      const AmlPtr ml(variant.create());
      ml->coarse_limit = 10;
      ASSERT_EQ(variant.set_up(ml.get(), p.A.get()), 1);
      // With three levels, at least one is neither the finest nor the coarsest, so the recursion
      // passes through a middle level too.
      EXPECT_GE(ml->nlevels, 3);
      for (int k = 0; k < variant.cycles; ++k) variant.cycle(ml.get(), p.x.get(), p.b.get());
      EXPECT_LT(p.error(), 1e-6);

      // Started from the exact solution, the residual is only rounding, so a cycle may change x by
      // no more than that. This catches a correction that does not vanish with the residual.
      p.x = to_vec(p.solution);
      variant.cycle(ml.get(), p.x.get(), p.b.get());
      EXPECT_LT(p.error(), 1e-13);
    }
  }
}

TEST_F(Multigrid, AmlIsExactWhereTheFineBlocksAreDiagonal) {
  for (const int projection : {AML_PROJECTION_GALERKIN, AML_PROJECTION_LEFT_SCHUR}) {
    Problem p{random_matrix(11, grid(16, 16))};
    const AmlPtr ml(aml_new());
    ml->max_levels = 12;
    ml->coarse_limit = 1;
    // The cycle amounts to an exact block elimination only if no entries are dropped on the way
    // down; any dropping would show in the error bound below.
    ml->param->sparsify_fact = 0;
    ml->param->projection_method = projection;
    ASSERT_EQ(aml_setup(ml.get(), p.A.get()), 1);
    EXPECT_EQ(ml->nlevels, 12);
    // Half of the 256 grid points stay coarse, as in a checkerboard: no two fine points are
    // neighbours, so the fine block is diagonal and its inverse exact.
    EXPECT_EQ(ml->levels[0]->nc, 128);
    // An arbitrary start shows that one cycle removes any error, not just that of a zero guess.
    p.x = to_vec(random_values(p.a.n, false, 5));
    aml_solve(ml.get(), p.x.get(), p.b.get());
    EXPECT_LT(p.error(), 1e-12);
  }
  Problem p{laplacian(12)};
  EXPECT_EQ(solve_aml(p.A.get(), p.x.get(), p.b.get()), 1);
  EXPECT_LT(p.error(), 0.1);
}

TEST_F(Multigrid, ALevelThatCannotBeCoarsenedIsSolvedExactly) {
  // This matrix and the next have a zero on the diagonal but determinants -2 and -4, so a direct
  // solve works where dividing by the diagonal would not.
  const Matrix no_diagonal = Matrix::dense(11, {{0, 1, 0}, {1, 1, 1}, {0, 1, 2}});
  const Matrix zero_at_coarse_point = Matrix::dense(11, {{2, 1, 0}, {1, 0, 1}, {0, 1, 2}});
  const Matrix diagonal = Matrix::dense(11, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
  const struct {
    Matrix a;
    Variant variant;
    const char* line;
  } cases[] = {
      {no_diagonal, variants[1], "zero on its diagonal"},
      {no_diagonal, smaggr_with("", 1, 1), "zero on its diagonal"},
      {zero_at_coarse_point, variants[1], "zero on its diagonal"},
      {diagonal, variants[0], ""},
      {diagonal, amg_with("", 1, 1), "coarse_size: 3"},
      {stencil(11, Graph{4}, 2), amg_with("", 1, 2), "coarse_size: 4"},
      {laplacian(3), aml_with("", 1, [](aml_param& p) { p.coarsening_method = 7; }), "Coarsening method unknown: 7"},
      {laplacian(3), aml_with("", 1, [](aml_param& p) { p.aff_inversion_method = 7; }), "Inversion method unknown: 7"},
      {laplacian(3), aml_with("", 1, [](aml_param& p) { p.projection_method = 7; }), "Projection method unknown: 7"},
  };
  for (const auto& [a, variant, line] : cases) {
    SCOPED_TRACE(line);
    Problem p{a};
    const AmlPtr ml(variant.create());
    // A limit of 1 keeps the small size of these matrices from ending the coarsening before the
    // condition under test is met.
    ml->coarse_limit = 1;
    // The set-up still returns 1: it reports the reason and keeps the level as the coarsest, so
    // the single cycle below is a direct solve.
    EXPECT_THAT(log_of([&] { EXPECT_EQ(variant.set_up(ml.get(), p.A.get()), 1); }), HasSubstr(line));
    variant.cycle(ml.get(), p.x.get(), p.b.get());
    EXPECT_LT(p.error(), 1e-14);
  }
}

TEST_F(Multigrid, TheSolversStopOnTheAbsoluteResidualAfterPreSmoothing) {
  Problem p{laplacian(30)};
  const AmlPtr amg(amg_new()), smaggr(smaggr_new());
  ASSERT_EQ(amg_setup_matrix(amg.get(), p.A.get(), 1), 1);
  // With tolerance 0 and one step allowed, exactly one cycle runs and its log can be read.
  const std::string log = log_of([&] { EXPECT_EQ(amg_solve(amg.get(), p.x.get(), p.b.get(), nullptr, 1, 0), 1); });
  EXPECT_THAT(log, HasSubstr("GMRES pre-smoothing on level 1 of 3 ..."));
  EXPECT_THAT(log, HasSubstr("GMRES  post-smoothing on level 2 of 3 ..."));
  EXPECT_THAT(log, HasSubstr("[AMG step   1, rel. res.: "));
  EXPECT_LT(amg_solve(amg.get(), p.x.get(), p.b.get(), nullptr, 50, 1e-5), 10);
  EXPECT_LT(p.error(), 1e-5);

  smaggr->coarse_limit = 10;
  smaggr->param->pre_smooth = 0;
  ASSERT_EQ(smaggr_setup_matrix(smaggr.get(), p.A.get(), 1), 1);
  EXPECT_EQ(smaggr->levels[1]->threshold, 0.04);
  // x still holds the AMG answer. From zero and without pre-smoothing the residual is b, so the
  // returned norm must equal that of b exactly.
  clear(*p.x);
  EXPECT_EQ(smaggr_solve_rec(smaggr.get(), 0, p.x.get(), p.b.get()), norm(*p.b));
  EXPECT_LT(smaggr_solve(smaggr.get(), p.x.get(), p.b.get(), nullptr, 100, 1e-9), 100);
  EXPECT_LT(p.error(), 1e-8);
}

// The coarsest level is the whole matrix, and its exact solve overflows.
TEST_F(Multigrid, ACycleThatLeavesXNotFiniteIsNoConvergence) {
  const SmatPtr A = sparse({{2e-10, 1e-10}, {1e-10, 2e-10}});
  // The solution would be about (3e309, 4e309), above the largest double of about 1.8e308.
  const VecPtr b = to_vec({1e300, 1.1e300});
  const AmlPtr amg(amg_new()), smaggr(smaggr_new());
  ASSERT_EQ(amg_setup_matrix(amg.get(), A.get(), 1), 1);
  ASSERT_EQ(smaggr_setup_matrix(smaggr.get(), A.get(), 1), 1);
  for (const int maxiter : {50, 0}) {
    VecPtr x = make_zero_vec(2);
    // Failure is reported as one more than the steps allowed: 51 for 50, and 2 for 0, since a
    // limit of 0 counts as 1.
    EXPECT_EQ(amg_solve(amg.get(), x.get(), b.get(), nullptr, maxiter, 1e-8), std::max(maxiter, 1) + 1);
    x = make_zero_vec(2);
    EXPECT_EQ(smaggr_solve(smaggr.get(), x.get(), b.get(), nullptr, maxiter, 1e-8), std::max(maxiter, 1) + 1);
    EXPECT_FALSE(all_finite(*x));
  }
  // The solution here is (1, 1), and the hierarchy that just overflowed still finds it in one
  // cycle.
  const VecPtr modest = to_vec({3e-10, 3e-10}), x = make_zero_vec(2);
  EXPECT_EQ(amg_solve(amg.get(), x.get(), modest.get(), nullptr, 50, 1e-8), 1);
}

TEST_F(Multigrid, TheClassesPreconditionKrylovMethods) {
  const struct {
    PreconPtr M;
    decltype(&pcg) method;
    int most_steps;
  } cases[] = {
      {adopt(precon_aml_create()), pcg, 2},
      {adopt(precon_amg_create()), bicgstab, 4},
      {adopt(precon_smaggr_create_param(1, 8, 5, 0.08, 0.5, 2.0 / 3, 1, 1)), pcg, 14},
  };
  for (const auto& [M, method, most_steps] : cases) {
    SCOPED_TRACE(M->name);
    Problem first{laplacian(5)}, p{laplacian(40, 2)};
    // Each preconditioner is set up twice, for 25 and then 1600 unknowns, so the second set-up
    // must fully replace the first.
    ASSERT_TRUE(set_up(*M, *first.A) && set_up(*M, *p.A));
    const Outcome outcome = method({*p.A, *p.x, *p.b, M.get()}, {});
    EXPECT_TRUE(outcome.converged);
    EXPECT_LE(outcome.iterations, most_steps);
    EXPECT_LT(p.error(), 1e-6);
    // A zero vector must come back as exactly zero, which would fail if an earlier result served
    // as the starting guess.
    EXPECT_EQ(applied(*M, Values(p.a.n)), Values(p.a.n));
  }
  // The AMG object stores the hierarchy pointer itself, the SMAGGR one a pointer to it, hence the
  // extra dereference; the casts must match that.
  EXPECT_EQ(static_cast<aml*>(cases[1].M->M)->nlevels, 3);
  EXPECT_GE((*static_cast<aml**>(cases[2].M->M))->nlevels, 4);
}

TEST_F(Multigrid, ASetUpRefusesWhatItCannotTake) {
  // The real matrix has 9 unknowns, which neither 5 nor 2 divides.
  const SmatPtr real = to_smat(laplacian(3)), complex = to_smat(random_matrix(13, grid(5, 2)));
  const auto refusal = [](precon_t* M, const SmatPtr& A) {
    return log_of([&] { EXPECT_EQ(precon_setup(adopt(M).get(), A.get()), 0); });
  };
  EXPECT_THAT(refusal(precon_smaggr_create(), real), HasSubstr("block size 5 does not divide"));
  EXPECT_THAT(refusal(precon_amg_create_param(3, 1, 0.5, 1, 1, 2), real), HasSubstr("block size 2 does not divide"));
  EXPECT_THAT(refusal(precon_aml_create_param(3, 1, 0, 1, 1), complex), HasSubstr("complex"));
  const AmlPtr amg(amg_new()), smaggr(smaggr_new());
  // A null matrix ends the process instead of returning 0. EXPECT_DEATH runs the call in a child
  // process, so the test itself goes on.
  EXPECT_DEATH(amg_setup_matrix(amg.get(), nullptr, 1), "amg_setup_matrix: Assertion `A != NULL' failed");
  EXPECT_DEATH(smaggr_setup_matrix(smaggr.get(), nullptr, 1), "smaggr_setup_matrix: Assertion `A != NULL' failed");
}

}  // namespace
}  // namespace tessolv::test
