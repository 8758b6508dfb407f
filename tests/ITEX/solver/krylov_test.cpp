#include "ITEX/corelib/solver/krylov.hpp"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>

#include "ITEX/corelib/precon/precon_class.hpp"
#include "ITEX/corelib/solver/direct.hpp"
#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;
using testing::Not;

// M⁻¹ and M⁻ᵀ for any M, so that every method can have any preconditioner.
struct Inverse {
  SmatPtr plain, flipped;
  DirectPtr plain_factor, flipped_factor;

  void apply(vec& x, const vec& b) { solve_directly(*plain_factor, x, b); }
  void apply_trans(vec& x, const vec& b) { solve_directly(*flipped_factor, x, b); }
};

PreconPtr inverse_of(const Matrix& m) {
  PreconPtr M = adopt(create_slot<Inverse>({.name = "TEST",
                                            .apply = apply_slot<Inverse>,
                                            .apply_trans = apply_trans_slot<Inverse>,
                                            .free = free_slot<Inverse>}));
  Inverse& inverse = object_of<Inverse>(M.get());
  inverse.plain = to_smat(m);
  inverse.flipped = inverse.plain->sym ? to_smat(m) : SmatPtr(smat_copy_trans(inverse.plain.get()));
  inverse.plain_factor = factorize_directly(*inverse.plain);
  inverse.flipped_factor = factorize_directly(*inverse.flipped);
  return M;
}

// M⁻¹·b and M⁻ᵀ·b as one function of b, for a preconditioner that misbehaves in a way of its own.
struct Mapping {
  std::function<void(vec& x, const vec& b)> map;

  void apply(vec& x, const vec& b) { map(x, b); }
  void apply_trans(vec& x, const vec& b) { map(x, b); }
};

PreconPtr mapping(std::function<void(vec& x, const vec& b)> map) {
  PreconPtr M = adopt(create_slot<Mapping>({.name = "TEST",
                                            .apply = apply_slot<Mapping>,
                                            .apply_trans = apply_trans_slot<Mapping>,
                                            .free = free_slot<Mapping>}));
  object_of<Mapping>(M.get()).map = std::move(map);
  return M;
}

Matrix diagonal_of(const Matrix& a) {
  std::vector<Triplet> entries = a.triplets();
  std::erase_if(entries, [](const Triplet& entry) { return entry.row != entry.column; });
  return {a.type, a.n, entries};
}

// A system with a known solution, and the vectors of a solve.
struct Trial {
  Matrix a;
  Values solution;
  SmatPtr A = to_smat(a);
  VecPtr b = to_vec(a.times(solution), a.complex());
  VecPtr x = make_zero_vec(a.n, a.complex()), best = to_vec(Values(a.n, 99.0), a.complex());
  PreconPtr M;
  solver report{};
  int status = -1;

  explicit Trial(Matrix matrix, Values x = {})
      : a(std::move(matrix)), solution(x.empty() ? random_values(a.n, a.complex()) : x) {}

  double error() const { return distance(to_values(*x), solution); }
  double residual(const vec& y) const { return norm(*to_vec(difference(a.times(to_values(y))), a.complex())); }
  Values difference(Values product) const { return axpy(-1.0, to_values(*b), product), product; }
};

using Worker = std::function<int(Trial&, const Controls&)>;

template <auto entry>
int short_entry(Trial& t, const Controls& c) {
  return entry(t.A.get(), t.x.get(), t.b.get(), t.M.get(), c.maxiter, c.epsilon, &t.report);
}
template <auto entry>
int plain(Trial& t, const Controls& c) {
  return entry(t.A.get(), t.x.get(), t.best.get(), t.b.get(), t.M.get(), c.maxiter, c.max_no_improve, c.epsilon,
               c.criterion, &t.report);
}
template <auto entry>
int with_status(Trial& t, const Controls& c) {
  return entry(t.A.get(), t.x.get(), t.best.get(), t.b.get(), t.M.get(), c.maxiter, c.max_no_improve, &t.status,
               c.epsilon, c.criterion, &t.report);
}
template <auto entry>
int restarted(Trial& t, const Controls& c) {
  return entry(t.A.get(), t.x.get(), t.best.get(), t.b.get(), t.M.get(), c.maxiter, c.max_no_improve, c.epsilon,
               c.criterion, c.restart, &t.report);
}
int on_operator(Trial& t, const Controls& c) {
  return solve_sqmr_lo_param(&t.A->linop, t.x.get(), nullptr, t.b.get(), t.M.get(), c.maxiter, 0, c.epsilon,
                             c.criterion, &t.report);
}
int gauss_seidel(Trial& t, const Controls& c) {
  int sweeps = 0;
  output_of([&] { sweeps = short_entry<solve_gs>(t, c); });
  return sweeps;
}

struct Row {
  const char* name;
  Worker solve;
  std::vector<int> types;  // that it is made for
  bool keeps_best;
  int count_at_limit_4;
};

const std::vector<Row> rows{
    {"PCG", plain<solve_pcg_param>, {2}, true, 4},
    {"PCG2", short_entry<solve_pcg2>, {2}, false, 4},
    {"BICGSTAB", plain<solve_bicgstab_param>, {2, 11}, true, 5},
    {"QMR", plain<solve_qmr_param>, {2, 11}, true, 5},
    {"SQMR", with_status<solve_sqmr_param>, {2, -2, 6}, true, 5},
    {"SQMR on an operator", on_operator, {2, -2}, false, 5},
    {"SQMR from the right", plain<solve_sqmr_right_param>, {2, -2}, true, 5},
    {"SQMR from a preconditioned start", with_status<solve_sqmr_param_alt>, {2, -2, 6}, true, 4},
    {"GMRES", restarted<solve_gmres_param>, {2, 11}, true, 4},
    {"GMRESDR", restarted<solve_gmresdr_param>, {2, 11}, true, 4},
    {"SYMMLQ", short_entry<solve_symmlq>, {2}, false, 4},
    {"MINRES", short_entry<solve_minres>, {2}, false, 4},
};

Matrix laplacian(Index m) { return stencil(2, grid(m, m), 4); }

class Krylov : public testing::Test {
  ScopedLogLevel quiet_{silent_level};
};

TEST_F(Krylov, EveryMethodSolvesWithEveryPreconditioner) {
  enum { without, diagonal, exact };
  std::vector<Row> all = rows;
  all.push_back({"GS", gauss_seidel, {11}, false});
  for (const Row& row : all) {
    for (const int type : row.types) {
      for (const int kind : {without, diagonal, exact}) {
        SCOPED_TRACE(testing::Message() << row.name << ", type " << type << ", preconditioner " << kind);
        Trial t(random_matrix(type, grid(9, 8)));
        if (kind != without) t.M = inverse_of(kind == exact ? t.a : diagonal_of(t.a));
        t.x = to_vec(random_values(t.a.n, t.a.complex(), 7), t.a.complex());
        const int count = row.solve(t, {.maxiter = 400, .epsilon = 1e-11, .restart = 6});
        EXPECT_LE(count, kind == exact && &row != &all.back() ? 2 : 200);  // GS has no use for a preconditioner
        EXPECT_LT(t.residual(*t.x), 1e-9 * norm(*t.b));
        if (row.keeps_best) {
          EXPECT_EQ(to_values(*t.best), to_values(*t.x));
        }

        clear(*t.b);
        clear(*t.x);
        EXPECT_LE(row.solve(t, {}), 1);
        EXPECT_EQ(norm(*t.x), 0);
        if (row.keeps_best) {
          EXPECT_EQ(norm(*t.best), 0);
        }
      }
    }
  }
}

TEST_F(Krylov, EachMethodCountsByItsOwnConvention) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Trial t(laplacian(8));
    EXPECT_EQ(row.solve(t, {.maxiter = 4}), row.count_at_limit_4);
    EXPECT_EQ(t.report.iterations, row.count_at_limit_4);
    EXPECT_GT(t.report.rel_residual, 1e-4);
  }
}

TEST_F(Krylov, ABreakdownLeavesAFiniteIterate) {
  // b·A·b = 0; a b that A annihilates; and a value that is not a number.
  const std::vector<Dense> matrices{{{0, 1}, {1, 0}}, {{0, 0}, {0, 1}}, {{std::nan(""), 1}, {1, 1}}};
  for (const Row& row : rows) {
    for (const Dense& entries : matrices) {
      if (!row.keeps_best && std::isnan(entries[0][0].real())) continue;
      SCOPED_TRACE(testing::Message() << row.name << " on " << testing::PrintToString(entries));
      Trial t(Matrix::dense(-2, entries));
      t.b = to_vec({1, 0});
      row.solve(t, {});
      if (std::string(row.name).ends_with("start") && std::isnan(entries[0][0].real())) continue;
      EXPECT_TRUE(std::isfinite(norm(*t.x)));
    }
  }
}

// From x = 0 and a finite b, a step would take x to ±inf or NaN: where the solution is out of range, where A is
// singular and where b·b overflows. The method ends with the last finite iterate, and claims nothing that b − A·x does
// not show.
TEST_F(Krylov, AnIterateThatIsNotFiniteIsNeverTaken) {
  struct Case {
    const char* name;
    Dense a;
    Values b;
    bool out_of_range;            // is the solution
    bool preconditioned = false;  // by the diagonal, which overflows too
  };
  const Dense neumann{{1, -1, 0, 0, 0}, {-1, 2, -1, 0, 0}, {0, -1, 2, -1, 0}, {0, 0, -1, 2, -1}, {0, 0, 0, -1, 1}};
  Dense dirichlet = neumann;
  dirichlet[0][0] = dirichlet[4][4] = 2;
  const Case cases[] = {{"tiny", {{1e-300}}, {-8.75e298}, true},
                        {"tiny, smaller b", {{1e-300}}, {1e100}, true},
                        {"tiny, preconditioned", {{1e-300}}, {1e100}, true, true},
                        {"one of two", {{1, 0}, {0, 1e-300}}, {1, 1e10}, true},
                        {"Neumann", neumann, {3e299, -5e299, 1e299, 7e299, -4e299}, false},
                        {"Dirichlet", dirichlet, Values(5, 1e299), false}};
  std::vector<Row> all = rows;
  all.push_back({"GS", gauss_seidel, {11}, false});
  for (const Case& c : cases) {
    for (const Row& row : all) {
      SCOPED_TRACE(testing::Message() << row.name << " on " << c.name);
      Trial t(Matrix::dense(11, c.a));
      t.b = to_vec(c.b);
      if (c.preconditioned) t.M = inverse_of(diagonal_of(t.a));
      t.report.rel_residual = 1;
      const int count = row.solve(t, {.epsilon = 1e-10});
      EXPECT_TRUE(all_finite(*t.x));
      if (row.keeps_best) {
        EXPECT_TRUE(all_finite(*t.best));
      }
      if (t.report.rel_residual < 1e-10) {
        EXPECT_LT(t.residual(*t.x), 1e-8 * norm(*t.b)) << t.report.rel_residual;
      }
      if (&row == &all.back() && c.out_of_range) {
        EXPECT_EQ(count, 101);  // more sweeps than it may make: no convergence
      }
    }
  }
}

// The first step from a finite x would overflow in one entry, the last, which the vector instructions leave to the
// scalar end of the loop; the method keeps x to the bit. (Symmetric QMR, SYMMLQ and MINRES take a finite step first.)
TEST_F(Krylov, ARefusedFirstStepLeavesEveryBitOfX) {
  constexpr Index n = 7;
  Dense a(n, std::vector<Complex>(n));
  for (Index i = 0; i < n; ++i) a[i][i] = i + 1 < n ? 1 : 1e-300;
  Values b(n, 1.0), start(n);
  b.back() = 1e150;
  for (Index i = 0; i < n; ++i) start[i] = i % 2 ? -0.3 * i : 0x1p-1070 * i;
  for (const Row& row : rows) {
    const std::string name = row.name;
    if (name.starts_with("SQMR") || name == "SYMMLQ" || name == "MINRES") continue;
    SCOPED_TRACE(name);
    Trial t(Matrix::dense(2, a));
    t.b = to_vec(b);
    t.x = to_vec(start);
    row.solve(t, {.epsilon = 1e-10});
    EXPECT_EQ(to_values(*t.x), start);
  }
}

TEST_F(Krylov, TheCriteriaMeasureDifferentThings) {
  // ‖b‖ is about 1e6 and the first residual about 1e3.
  const auto final_residual = [](int criterion) {
    Trial t(laplacian(20), Values(400, 1e5));
    t.x = to_vec(Values(400, 1e5 + 100));
    plain<solve_pcg_param>(t, {.maxiter = 200, .epsilon = 1e-5, .criterion = criterion});
    return t.residual(*t.x);
  };
  EXPECT_THAT(final_residual(ITEX_SC_RELATIVE_RESIDUAL), testing::AllOf(testing::Gt(1), testing::Lt(10)));
  EXPECT_THAT(final_residual(ITEX_SC_RESIDUAL_REDUCTION), testing::AllOf(testing::Gt(1e-3), testing::Lt(1e-2)));
  EXPECT_THAT(final_residual(ITEX_SC_RESIDUAL), testing::AllOf(testing::Gt(1e-6), testing::Lt(1e-5)));
  EXPECT_LT(final_residual(3), 1e-8);
}

TEST_F(Krylov, AStallEndsTheMethodAndTheBestIterateIsKept) {
  Trial t(stencil(-2, grid(12, 12), 2.5));  // indefinite, so that the residuals of CG go up and down
  int count = 0;
  const std::string log =
      log_of([&] { count = plain<solve_pcg_param>(t, {.maxiter = 300, .max_no_improve = 1}); }, debug_level);
  EXPECT_THAT(log, HasSubstr("[PCG start (no prec.)]"));
  EXPECT_THAT(log, HasSubstr("[PCG step   1,  rel.res.: "));
  EXPECT_THAT(log, HasSubstr("No improvement in 2 steps.  Exitus."));
  EXPECT_LT(t.residual(*t.best), t.residual(*t.x));

  const VecPtr best = copy_of(*t.best);
  clear(*t.x);
  plain<solve_pcg_param>(t, {.maxiter = count - 1});  // stops two steps earlier
  EXPECT_EQ(to_values(*t.x), to_values(*best));
}

TEST_F(Krylov, SqmrStatusTellsConvergenceFromTheLimit) {
  struct Case {
    int maxiter, count, status;
  };
  for (const Case c : {Case{5, 5, 0}, {300, 5, 0}, {4, 5, 1}, {0, 1, 1}}) {
    Trial t(stencil(2, grid(10), 2), Values(10, 1.0));
    EXPECT_EQ(with_status<solve_sqmr_param>(t, {.maxiter = c.maxiter, .epsilon = 1e-10, .max_no_improve = 5}), c.count);
    EXPECT_EQ(t.status, c.status) << c.maxiter;
  }

  Trial unreachable(laplacian(6));
  const std::string log = log_of([&] { with_status<solve_sqmr_param>(unreachable, {300, 1e-30, 5}); }, debug_level);
  EXPECT_THAT(log, HasSubstr("No improvement in 5 steps.  Exitus."));
  EXPECT_EQ(unreachable.status, 0);
  EXPECT_LT(unreachable.error(), 1e-13);

  Trial orthogonal(Matrix::dense(-2, {{1, 0}, {0, -1}}), {1, 1});  // b·M⁻¹·b = 0
  orthogonal.M = inverse_of(orthogonal.a);
  with_status<solve_sqmr_param>(orthogonal, {});
  EXPECT_EQ(orthogonal.status, 2);
}

TEST_F(Krylov, GmresRestartsAndKeepsItsBestIterate) {
  Trial t(random_matrix(11, grid(9, 8)));
  EXPECT_EQ(restarted<solve_gmres_param>(t, {.maxiter = 7, .restart = 3}), 7);
  EXPECT_NEAR(t.report.rel_residual * norm(*t.b) / t.residual(*t.x), 1, 1e-8);
  EXPECT_EQ(to_values(*t.best), to_values(*t.x));

  for (const Worker& solve : {Worker(restarted<solve_gmres_param>), Worker(restarted<solve_gmresdr_param>)}) {
    clear(*t.x);
    solve(t, {.maxiter = 500, .restart = 0});
    EXPECT_LT(t.error(), 1e-6);
  }
}

TEST_F(Krylov, DeflationFindsTheSmallEigenvalues) {
  constexpr Index n = 1000;
  std::vector<Triplet> entries{{0, 0, 0.01}, {1, 1, 0.1}};
  for (Index i = 2; i < n; ++i) entries.push_back({i, i, i - 1.0});
  for (Index i = 1; i < n; ++i) entries.push_back({i - 1, i, 1});
  const auto converges = [&](const Worker& solve, int maxiter, int restart, double start) {
    Trial t(Matrix(11, n, entries), Values(n, 1.0));
    t.x = to_vec(Values(n, start));
    solve(t, {.maxiter = maxiter, .restart = restart});
    return t.residual(*t.x) < 2e-8 * norm(*t.b);
  };
  const Worker deflated = restarted<solve_gmresdr_param>;
  EXPECT_FALSE(converges(restarted<solve_gmres_param>, 1000, 50, 0));
  EXPECT_TRUE(converges(deflated, 300, 50, 0));
  EXPECT_TRUE(converges(deflated, 400, 50, -1));
  EXPECT_TRUE(converges(deflated, 4000, 10, 0));
}

TEST_F(Krylov, DeflationKeepsComplexPairsWhole) {
  std::vector<Triplet> rotations;  // the eigenvalues are k·(1 ± i/2)/10
  for (Index i = 0; i < 300; i += 2) {
    const double size = (i + 2) / 20.0;
    rotations.insert(rotations.end(),
                     {{i, i, size}, {i + 1, i + 1, size}, {i, i + 1, size / 2}, {i + 1, i, -size / 2}});
  }
  for (const int restart : {2, 12, 30}) {
    Trial t(Matrix(11, 300, rotations));
    EXPECT_LT(restarted<solve_gmresdr_param>(t, {.maxiter = 5000, .restart = restart}), 5000);
    EXPECT_LT(t.residual(*t.x), 2e-8 * norm(*t.b)) << restart;
  }
}

TEST_F(Krylov, LanczosMethodsSolveIndefiniteSystemsAtAnyScale) {
  for (const Worker& solve : {Worker(short_entry<solve_symmlq>), Worker(short_entry<solve_minres>)}) {
    Trial t(stencil(-2, grid(8, 7), 2.5));
    solve(t, {.maxiter = 200, .epsilon = 1e-10});
    EXPECT_LT(t.error(), 1e-7);

    Trial scaled(laplacian(20));
    const int count = solve(scaled, {});
    scale(1e14, doubles(*scaled.b));
    EXPECT_EQ(solve(scaled, {}), count);

    Trial eigenvector(Matrix::dense(2, {{2, 0}, {0, 2}}), {1, 0});
    EXPECT_THAT(log_of([&] { solve(eigenvector, {}); }), HasSubstr(": beta2 = 0.  If M = I, b and x are eigenvectors"));
    EXPECT_EQ(eigenvector.error(), 0);

    t.M = inverse_of(stencil(-2, Graph{t.a.n}, -1));
    EXPECT_THAT(log_of([&] { solve(t, {}); }), HasSubstr("a pos-def preconditioner."));
    EXPECT_TRUE(std::isnan(t.report.rel_residual));
  }

  Trial shifted(stencil(-2, grid(8, 7), 2.5));
  const SmatPtr unshifted = to_smat(stencil(-2, grid(8, 7), 4));
  solve_symmlq_shift(unshifted.get(), shifted.x.get(), shifted.b.get(), nullptr, 200, 1e-10, 1.5, nullptr);
  EXPECT_LT(shifted.error(), 1e-7);

  Trial unsymmetric(random_matrix(11, grid(4, 4)));
  EXPECT_THAT(log_of([&] { short_entry<solve_minres>(unsymmetric, {}); }),
              HasSubstr(" MINRES: A does not define a symmetric matrix."));
}

// The same system in other units: A times 2^a, and b, which is A·solution, times 2^b.
Trial in_units(const Matrix& a, const Values& solution, int a_exponent, int b_exponent) {
  Matrix scaled = a;
  scale(std::ldexp(1.0, a_exponent), scaled.a);
  Trial t(std::move(scaled), solution);
  scale(std::ldexp(1.0, b_exponent - a_exponent), doubles(*t.b));
  return t;
}

// A factor 2^k on A, on b or on both changes the steps by one at most, and what the methods report below epsilon,
// b − A·x shows.
TEST_F(Krylov, LanczosMethodsStopAlikeInAnyUnits) {
  struct Exponents {
    int a, b;
  };
  const Exponents cases[] = {{-20, -20}, {-60, -60}, {20, 0},   {0, -60},     {60, 0},       {515, 0},
                             {515, 515}, {-1000, 0}, {0, 1000}, {1000, 1000}, {-1000, -1000}};
  const Matrix a = laplacian(8);
  const Values solution = random_values(a.n, false);
  for (const Worker& solve : {Worker(short_entry<solve_symmlq>), Worker(short_entry<solve_minres>)}) {
    for (const bool preconditioned : {false, true}) {
      const auto run = [&](Exponents e) {
        Trial t = in_units(a, solution, e.a, e.b);
        if (preconditioned) t.M = inverse_of(diagonal_of(t.a));
        const int count = solve(t, {.epsilon = 1e-10});
        EXPECT_LT(t.report.rel_residual, 1e-10);
        EXPECT_LT(t.residual(*t.x), 1e-7 * norm(*t.b)) << t.report.rel_residual;
        return count;
      };
      const int count = run({0, 0});
      for (const Exponents e : cases) {
        SCOPED_TRACE(testing::Message() << "A times 2^" << e.a << ", b times 2^" << e.b << ", M " << preconditioned);
        EXPECT_NEAR(run(e), count, 1);
      }
    }
  }
}

// Every method iterates on b at unit size. With b and x₀ times 2^k it makes the same steps, and x and x_best are 2^k
// times what they are for k = 0, to the bit. With A and b times 2^k it makes the same steps within one for |k| ≤ 300,
// and beyond it ends where it may, but claims nothing that b − A·x does not show. PCG2 and GS test ‖r‖ itself.
TEST_F(Krylov, EveryMethodAnswersInAnyUnits) {
  constexpr double epsilon = 1e-10;
  const int exponents[] = {-600, -515, -300, -60, -20, 20, 60, 300, 515, 600};
  const Matrix a = laplacian(8);
  const Values solution = random_values(a.n, false), start = random_values(a.n, false, 5);
  struct Run {
    int count;
    bool claims;
    Values x, best;
  };
  for (const Row& row : rows) {
    const std::string name = row.name;
    if (name == "PCG2") continue;
    for (const bool diagonal : {false, true}) {
      if (diagonal && name == "QMR") continue;  // DIAG has no transposed solve
      const auto run = [&](int a_exponent, int b_exponent) {
        Trial t = in_units(a, solution, a_exponent, b_exponent);
        t.x = to_vec(start);
        scale(std::ldexp(1.0, b_exponent - a_exponent), doubles(*t.x));  // in the units of x
        if (diagonal) {
          t.M = adopt(precon_diag_create());
          EXPECT_TRUE(set_up(*t.M, *t.A));
        }
        const int count = row.solve(t, {.maxiter = 300, .epsilon = epsilon});
        const bool claims = t.report.rel_residual < epsilon;
        EXPECT_TRUE(all_finite(*t.x));
        if (claims) {
          EXPECT_LT(t.residual(*t.x), 1e3 * epsilon * norm(*t.b)) << t.report.rel_residual;
        }
        return Run{count, claims, to_values(*t.x), to_values(*t.best)};
      };
      const auto in_units_of = [](Values x, int exponent) {
        for (Complex& value : x) value = std::ldexp(value.real(), exponent);
        return x;
      };
      const Run unit = run(0, 0);
      EXPECT_TRUE(unit.claims) << name;
      // Without M the start of the preconditioned form, M⁻¹·b, is in the units of b.
      const bool free_of_a_units = diagonal || !name.ends_with("start");
      for (const int k : exponents) {
        SCOPED_TRACE(testing::Message() << name << (diagonal ? " with DIAG" : "") << ", 2^" << k);
        const Run scaled_b = run(0, k);
        EXPECT_EQ(scaled_b.count, unit.count);
        EXPECT_EQ(scaled_b.x, in_units_of(unit.x, k));
        if (row.keeps_best) {
          EXPECT_EQ(scaled_b.best, in_units_of(unit.best, k));
        }
        const Run scaled_system = run(k, k);
        if (std::abs(k) <= 300 && free_of_a_units) {
          EXPECT_NEAR(scaled_system.count, unit.count, 1);
          EXPECT_TRUE(scaled_system.claims);
        }
      }
    }

    // The solution, 2^1200, is out of range: x stays x₀ (0 for SYMMLQ and MINRES, which start there).
    Trial beyond(Matrix::dense(2, {{0x1p-600}}));
    beyond.b = to_vec({0x1p600});
    beyond.x = to_vec({3.0});
    row.solve(beyond, {.epsilon = epsilon});
    EXPECT_EQ(beyond.x->v[0], name == "SYMMLQ" || name == "MINRES" ? 0 : 3) << name;
    EXPECT_EQ(beyond.report.rel_residual, 1) << name;
  }
}

// M⁻¹ maps b, or the small vectors among which the residual falls, to 0, or turns the NaN of a row of A into finite
// values. The methods that see b − A·x through M⁻¹ break down then: they claim no convergence that b − A·x does not
// show. (Those that precondition only vectors of unit length converge with the second.)
TEST_F(Krylov, AResidualThatThePreconditionerLosesIsNoConvergence) {
  constexpr double epsilon = 1e-10;
  constexpr Index hidden_row = 27;
  const std::function<void(vec&, const vec&)> maps[] = {
      [](vec& x, const vec&) { clear(x); },
      [](vec& x, const vec& b) { assign(x, b), scale(norm(b) < 1e-3 ? 0.0 : 0.25, doubles(x)); },
      [](vec& x, const vec& b) { assign(x, b), x.v[hidden_row] = 0; },
  };
  for (const Row& row : rows) {
    for (std::size_t kind = 0; kind < std::size(maps); ++kind) {
      SCOPED_TRACE(testing::Message() << row.name << ", preconditioner " << kind);
      Trial t = in_units(laplacian(8), {}, 0, kind == 1 ? -400 : 0);
      if (kind == 2) t.A->a[t.A->ia[hidden_row]] = std::nan("");  // the diagonal, which a stored triangle has first
      t.M = mapping(maps[kind]);
      EXPECT_THAT(log_of([&] { row.solve(t, {.epsilon = epsilon}); }), Not(HasSubstr("The exact solution is")));
      const VecPtr r = make_vec(t.a.n);
      residual(t.A->linop, *t.x, *t.b, *r);
      if (row.name != std::string("PCG2") && t.report.rel_residual < epsilon) {  // PCG2 reports ‖b − A·x‖ itself
        EXPECT_LT(norm(*r), 10 * epsilon * norm(*t.b)) << t.report.rel_residual << " where b − A·x has " << norm(*r);
      }
      EXPECT_TRUE(all_finite(*t.x));
    }
  }
}

// With no step allowed SYMMLQ leaves x = 0, and reports not a number, as before the first step. Where b − A·x does not
// bear out its estimate, here because M⁻¹ loses one entry of the residual, its log says that it broke down.
TEST_F(Krylov, SymmlqReportsWhatItHasDone) {
  Trial limited(laplacian(8));
  limited.x = to_vec(Values(limited.a.n, 3.0));
  const std::string log = log_of([&] { EXPECT_EQ(short_entry<solve_symmlq>(limited, {.maxiter = 0}), 0); });
  EXPECT_THAT(log, HasSubstr(" SYMMLQ: The iteration limit was reached."));
  EXPECT_EQ(norm(*limited.x), 0);
  EXPECT_TRUE(std::isnan(limited.report.rel_residual)) << limited.report.rel_residual;

  Trial hidden(laplacian(8));
  constexpr Index row = 27;
  hidden.M = mapping([](vec& x, const vec& b) { assign(x, b), x.v[row] = 0; });
  const std::string broken = log_of([&] { short_entry<solve_symmlq>(hidden, {.epsilon = 1e-10}); });
  EXPECT_THAT(broken, HasSubstr(" SYMMLQ: b - A x does not bear out the estimated residual."));
  EXPECT_THAT(broken, Not(HasSubstr("Requested accuracy achieved")));
  EXPECT_FALSE(hidden.report.rel_residual < 1e-10);
}

// An approximate inverse by columns is not symmetric. It is exact in powers of two, which give M its units.
TEST_F(Krylov, MinresTellsAnUnsymmetricPreconditionerInAnyUnits) {
  struct Units {
    double of_b, of_M;
  };
  for (const Units units : {Units{1, 1}, Units{0x1p-60, 1}, Units{0x1p60, 1}, Units{1, 0x1p-600}, Units{1, 0x1p600}}) {
    const SmatPtr inverted = to_smat(stencil(11, grid(5, 5), 4));
    scale(1 / units.of_M, values(*inverted));
    Trial t(laplacian(5));
    t.M = adopt(precon_spaione_create());
    ASSERT_TRUE(set_up(*t.M, *inverted));
    scale(units.of_b, doubles(*t.b));
    EXPECT_THAT(log_of([&] { short_entry<solve_minres>(t, {}); }), HasSubstr("M does not define a symmetric matrix"))
        << units.of_b << " " << units.of_M;
  }
}

TEST_F(Krylov, TheObjectRunsAMethodByName) {
  using SolverPtr = Owned<solver, ReleaseWith<solver_free>>;
  SolverPtr object;
  EXPECT_THAT(log_of([&] { object.reset(solver_new("none")); }), HasSubstr("Solver `none' unknown, using BICGSTAB!"));
  EXPECT_EQ(solver_set_method_by_name(object.get(), "none"), 0);
  EXPECT_STREQ(object->method->name, "BICGSTAB");

  solver_set_maxiter(object.get(), 3000);
  solver_set_residual_history(object.get());
  solver_set_residual_history(object.get());
  int id = 0;
  for (const char* name :
       {"gs", "bicgstab", "qmr", "sqmr", "qmrpack", "pcg", "pcg2", "gmres", "gmresdr", "symmlq", "minres"}) {
    SCOPED_TRACE(name);
    Trial t(stencil(11, grid(7, 7), 4));
    EXPECT_EQ(solver_set_method_by_name(object.get(), name), ++id);
    const auto solve = [&] { return solver_solve(object.get(), t.A.get(), t.x.get(), t.b.get()); };
    if (name == std::string("qmrpack")) {
      EXPECT_EXIT(solve(), testing::ExitedWithCode(1), "");
      continue;
    }
    output_of([&] { EXPECT_GT(solve(), 0); });
    EXPECT_LT(t.error(), 1e-6);
    EXPECT_EQ(to_values(*object->residual_history), Values(object->iterations));
  }

  // Silent as the log is, it says why it ends the process.
  Trial t(stencil(11, grid(3, 3), 4));
  const PreconPtr diagonal(precon_diag_create());
  ASSERT_EQ(precon_setup(diagonal.get(), t.A.get()), 1);
  solver_set_method_by_name(object.get(), "qmr");
  solver_set_precon(object.get(), diagonal.get());
  EXPECT_DEATH(solver_solve(object.get(), t.A.get(), t.x.get(), t.b.get()), "doesn't support transposed solution");
}

// A C caller easily passes NULL; each entry of the object and of Gauss-Seidel says which argument it was.
TEST_F(Krylov, NullArgumentsAreReportedBeforeTheyAreRead) {
  Trial t(stencil(11, grid(3, 3), 4));
  const smat* A = t.A.get();
  vec *x = t.x.get(), *b = t.b.get();
  EXPECT_DEATH(solver_new(nullptr), "solver_new: Assertion `name != NULL' failed");
  EXPECT_DEATH(solver_set_method_by_name(nullptr, "GS"), "Assertion `self != NULL && name != NULL' failed");
  EXPECT_DEATH(solver_set_maxiter(nullptr, 1), "solver_set_maxiter: Assertion `self != NULL' failed");
  EXPECT_DEATH(solver_set_residual_history(nullptr), "Assertion `self != NULL' failed");
  EXPECT_DEATH(solver_solve(nullptr, A, x, b), "solver_solve: Assertion `self != NULL' failed");
  for (const char* name : {"GS", "BICGSTAB"}) {
    SCOPED_TRACE(name);
    const Owned<solver, ReleaseWith<solver_free>> object(solver_new(name));
    EXPECT_DEATH(solver_solve(object.get(), nullptr, x, b), "Assertion `A");
    EXPECT_DEATH(solver_solve(object.get(), A, nullptr, b), "Assertion `.*x");
    EXPECT_DEATH(solver_solve(object.get(), A, x, nullptr), "Assertion `.*b");
  }
  EXPECT_DEATH(sgs_iter(A, nullptr, b), "sgs_iter: Assertion `A != NULL && x != NULL && b != NULL' failed");
  EXPECT_DEATH(gs_iter_from_to(A, x, nullptr, 0, 1), "Assertion `A != NULL && x != NULL && b != NULL' failed");
}

// A matrix that is only a structure is reported the same way, before the product reads its values.
TEST_F(Krylov, AMatrixWithoutValuesIsReportedBeforeItIsRead) {
  Trial t(stencil(11, grid(3, 3), 4));
  const SmatPtr pattern = structure_of(*t.A);
  for (const solver_method& method : methods) {
    if (method.name == std::string("QMRPACK")) continue;  // which ends the process with any matrix
    SCOPED_TRACE(method.name);
    const Owned<solver, ReleaseWith<solver_free>> object(solver_new(method.name));
    EXPECT_DEATH(solver_solve(object.get(), pattern.get(), t.x.get(), t.b.get()),
                 "Assertion `(A has values|has_values\\(\\*A\\))' failed");
  }
}

TEST_F(Krylov, AVectorIsSavedPartByPart) {
  const std::string path = testing::TempDir() + "tessolv_saved_vector.txt";
  const VecPtr v = to_vec({{1, 3}, {-2, 4}}, true);
  ASSERT_EQ(vec_save_debug(v.get(), 1, path.c_str()), 1);
  std::ifstream file(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
            "  1.0000000000000000e+00\n -2.0000000000000000e+00\n complex values \n"
            "  3.0000000000000000e+00\n  4.0000000000000000e+00\n");
  EXPECT_EQ(vec_save_debug(v.get(), 1, (path + "/below a file").c_str()), 0);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tessolv::test
