// The classes on the incomplete LDLᵀ engine, but for the multilevel one.
#include <gmock/gmock.h>

#include <functional>
#include <random>

#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/corelib/precon/ildlt_factor.hpp"
#include "ITEX/precon/applied.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::ExitedWithCode;
using testing::HasSubstr;

constexpr int average = ITEX_FILL_MAX_AVERAGE, tridiagonal = ITEX_PIVOT_TRIDIAGONAL, delay = ITEX_SMALL_PIVOT_DELAY,
              perturb = ITEX_SMALL_PIVOT_PERTURB;

// M->M is untyped, so this cast holds only for classes that store an ildlt_info there. CHOLESKY
// keeps a plain smat instead.
ildlt_info& info_of(const PreconPtr& M) { return *static_cast<ildlt_info*>(M->M); }

SmatPtr laplacian(Index side) { return to_smat(stencil(2, grid(side, side), 4)); }

// Random and regular. Every third diagonal entry is not stored, and as many are small.
SmatPtr indefinite(int type, unsigned seed = 1) {
  const bool complex = type == SMAT_COMPLEX_SYMMETRIC;
  // The detour over a dense matrix lets the diagonal be changed by index. The grid gives 42 rows,
  // so 14 diagonal entries become zero, 14 are scaled down and 14 stay.
  Dense rows = to_dense(*to_smat(random_matrix(complex ? 6 : -2, grid(6, 7), seed)));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i][i] *= i % 3 == 0 ? 0 : i % 3 == 1 ? 0.01 : 1;
  return sparse(rows, type);
}

PermPtr shuffled(Index n) {
  PermPtr p = new_perm(identity_permutation(n));
  // Shuffles the permutation in place. The generator starts from a fixed seed, so each call with
  // the same n gives the same order.
  std::ranges::shuffle(elements(*p), std::mt19937(5));
  return p;
}

// A class that drops nothing. Those that take an order get p.
struct Exact {
  const char* name;
  std::function<precon_t*(::perm* p)> create;
  // False keeps a class out of the test on indefinite matrices.
  bool pivots = true;
};

// Three parts of 20, 20 and 40 rows, and two separators of 10. The part of 40 has no children, but lies above the
// last level, which makes it a separator in what the set-up prints. A table holds twice the records that are read.
int tree_table[16] = {0, 50, 90, 99, 0, 20, 40, 49};
// The length counts ints, four to a record: the first rows of the two children and of the
// separator, then the last row. So {0, 50, 90, 99} splits 100 rows into 0-49, 50-89 and 90-99.
// Half of the 16 ints are read, which is two records; half of the single record in one_part is
// none, so all rows form one part whatever their number.
const ::perm tree{16, tree_table}, one_part{4, tree_table};

precon_t* parildlt(const ::perm* table, ::perm* p, int style = 0, double drop_tol = 0) {
  return precon_parildlt_create_param(table, 0, style, drop_tol, 1e-8, delay, 0.1, 1, 0, 0, average, p);
}

// The two STPIV entries have to stay in front, because the test on complex matrices skips them by
// position. The names "STPIV by dominance" and "ICHOL" are compared in the tests as well.
const std::vector<Exact> exact_classes{
    {"STPIV",
     [](auto p) {
       return precon_ildlt_stpiv_create_param(0, 0, 1e-8, delay, 0.6, tridiagonal, 0, average, 0, nullptr, p, 0);
     }},
    {"STPIV by dominance",
     [](auto p) {
       return precon_ildlt_stpiv_create_param(1, 0, 1e-8, delay, 0, ITEX_PIVOT_DOMINANCE, 0, average, 0, nullptr, p, 0);
     }},
    {"COLPIV",
     [](auto p) {
       return precon_ildlt_colpiv_create_param(0, 0, 1e-3, delay, 0.6, tridiagonal, 0, average, 0, nullptr, p);
     }},
    {"COLPIV by column",
     [](auto p) {
       return precon_ildlt_colpiv_create_param(1, 0, 1e-8, delay, 0.6, ITEX_PIVOT_COLUMN, 0, average, 0, nullptr, p);
     }},
    {"WSPIV",
     [](auto p) {
       return precon_ildlt_wspiv_create_param(1, 0, 1e-3, delay, 0.6, tridiagonal, 0, average, 0, nullptr, p);
     }},
    {"BK", [](auto) { return precon_ildlt_bk_create_param(0, 1, 0, average, 2, 0, 1e-12); }, false},
    {"PM", [](auto p) { return precon_ildltpm_create_param(2, 0, 0, ITEX_FILL_MAX_PER_COL, p); }, false},
    {"PARILDLT", [](auto p) { return parildlt(&one_part, p); }, false},
    {"ICHOL", [](auto) { return precon_cholesky_create_param(0, 0); }, false},
    {"ILDLT", [](auto) { return precon_ldlt_create_param(2, 0); }, false},
};

// The largest entry of L·D·Lᵀ − P·A·Pᵀ.
double product_error(const ildlt_info& info, const smat& A) {
  const Dense Lt = to_dense(*SmatPtr(precon_ildlt_stpiv_get_L(&info))), a = to_dense(A);
  const Dense D = to_dense(*SmatPtr(precon_ildlt_stpiv_get_D(&info)));
  // The rows of Lt hold Lᵀ, so a column of it is a row of L. perm->p gives the place of a row of A
  // in the factor; reading column p[i] therefore puts the product in the numbering of A, and A
  // itself need not be permuted. Without a perm the order is the natural one.
  const auto column_of_Lt = [&](Index row_of_A) {
    Values column;
    for (const Values& row : Lt) column.push_back(row[info.perm ? info.perm->p[row_of_A] : row_of_A]);
    return column;
  };
  Dense L;
  for (Index i = 0; i < A.m; ++i) L.push_back(column_of_Lt(i));
  double error = 0;
  for (Index i = 0; i < A.m; ++i) error = std::max(error, distance(times(L, times(D, L[i])), a[i]));
  return error;
}

TEST(Ildlt, WithoutDroppingEveryClassIsExactOnALaplacian) {
  const Matrix one_based = stencil(2, grid(10, 10), 4);
  // The same matrix in three forms: one-based symmetric, converted, and with general storage. Each
  // preconditioner is set up on two of them in turn, so the second set-up must also replace the
  // first.
  const SmatPtr A = to_smat(one_based), general = sparse(to_dense(*A));
  for (const auto& [name, create, pivots] : exact_classes) {
    SCOPED_TRACE(name);
    const PermPtr p = new_perm(identity_permutation(100));
    const PreconPtr M(create(p.get()));
    ASSERT_NE(set_up_quietly(*M, *general), 0);
    EXPECT_LT(defect(*M, *A, random_values(100, false)), 1e-13);
    ASSERT_NE(set_up_quietly(*M, *borrow(one_based)), 0);
    EXPECT_LT(defect(*M, *A, random_values(100, false)), 1e-13);

    const std::string kind = M->name;
    if (kind == "CHOLESKY") {
      EXPECT_EQ(static_cast<smat*>(M->M)->nnz, 100 + 909);
    } else if (std::string(name) != "STPIV by dominance") {  // which forms pairs even here
      // The fill of a 10 by 10 grid in natural order. A full band of width 10 below the diagonal
      // has 90·10 + 45 = 945 entries. Columns 0 to 8 hold only 2 to 10 of their 10, which takes
      // away 8 + 7 + … + 0 = 36 and leaves 909. Any other order of the rows could change this
      // count.
      EXPECT_EQ(M->iparam[7], 909);
    }
    if (kind != "CHOLESKY" && kind != "LDLT") {
      EXPECT_LT(product_error(info_of(M), *A), 1e-13);
    }
  }
}

TEST(Ildlt, PivotingIsExactOnIndefiniteMatricesInAnyOrder) {
  for (const auto& [name, create, pivots] : exact_classes) {
    for (unsigned seed = 1; pivots && seed <= 4; ++seed) {
      SCOPED_TRACE(name + std::to_string(seed));
      const SmatPtr A = indefinite(SMAT_SYMMETRIC, seed);
      // Odd seeds use a shuffled order. Even seeds pass null, which leaves the matrix in its own
      // order.
      const PermPtr p = seed % 2 ? shuffled(A->m) : nullptr;
      const PreconPtr M(create(p.get()));
      ASSERT_NE(set_up_quietly(*M, *A), 0);
      EXPECT_LT(product_error(info_of(M), *A), 1e-9);
      EXPECT_LT(defect(*M, *A, random_values(A->m, false)), 1e-7);
    }
  }
}

TEST(Ildlt, OnlyStpivTakesComplexMatrices) {
  const SmatPtr A = indefinite(SMAT_COMPLEX_SYMMETRIC);
  const PreconPtr M(precon_new_by_name("ildlt_sp"));
  M->dparam[0] = M->dparam[1] = 0;
  M->dparam[3] = 10;
  ASSERT_NE(set_up_quietly(*M, *A), 0);
  EXPECT_LT(product_error(info_of(M), *A), 1e-10);
  EXPECT_LT(defect(*M, *A, random_values(A->m, true)), 1e-9);

  const PermPtr p = shuffled(A->m);
  // The order p fits the matrix, so the complex type is what these classes have to refuse.
  for (const Exact& real_only : std::span(exact_classes).subspan(2)) {
    EXPECT_EQ(set_up_quietly(*PreconPtr(real_only.create(p.get())), *A), 0) << real_only.name;
  }
}

TEST(Ildlt, SingularPivotsLeaveAFiniteFactor) {
  // The first matrix is regular, but its second pivot is 20 − 20·20/20 = 0. The second has nothing
  // but zeros. The third has a zero diagonal and can be eliminated only in the pairs (0, 2) and
  // (1, 3).
  for (const Dense& rows : {Dense{{20, 20, 0}, {20, 20, 1}, {0, 1, 1}}, Dense{{0, 0}, {0, 0}},
                            Dense{{0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}}}) {
    const SmatPtr A = sparse(rows, SMAT_SYMMETRIC);
    for (const Exact& exact : exact_classes) {
      const PermPtr p = new_perm(identity_permutation(A->m));
      const PreconPtr M(exact.create(p.get()));
      // Only the Cholesky class may refuse one of these matrices, and then there is no factor to
      // apply. The others must go on with some replacement for the pivot.
      if (set_up_quietly(*M, *A) == 0) {
        EXPECT_STREQ(exact.name, "ICHOL");
        continue;
      }
      for (const Complex x : applied(*M, random_values(A->m, false))) EXPECT_TRUE(is_finite(x)) << exact.name;
    }
  }
}

TEST(Ildlt, InverseBasedDroppingKeepsAFactorOnALaplacian) {
  const PreconPtr M(precon_ildlt_stpiv_create());
  M->iparam[0] = ITEX_DROP_INVERSE;
  // This class returns the number of entries in L from its set-up. The exact factor has 909, so
  // 767 shows that entries were dropped while most were kept.
  EXPECT_EQ(set_up_quietly(*M, *laplacian(10)), 767);
}

TEST(Ildlt, CompensationKeepsTheProductWithTheTarget) {
  for (const int type : {SMAT_SYMMETRIC, SMAT_COMPLEX_SYMMETRIC}) {
    const SmatPtr A = indefinite(type);
    Values t = random_values(A->m, A->is_complex);
    for (Complex& value : t) value += 2;
    const VecPtr target = to_vec(t, A->is_complex);
    const PermPtr p = shuffled(A->m);
    // Pairs, delays, dropping and a limit of three entries.
    const PreconPtr M(A->is_complex ? precon_ildlt_stpiv_create_param(0, 0.05, 1e-8, delay, 5, tridiagonal, 0.8,
                                                                      average, 1, target.get(), p.get(), 1)
                                    : precon_ildlt_colpiv_create_param(0, 0.05, 1e-2, delay, 0.2, ITEX_PIVOT_COLUMN,
                                                                       0.8, average, 1, target.get(), p.get()));
    ASSERT_NE(set_up_quietly(*M, *A), 0);
    EXPECT_LT(defect(*M, *A, t), 1e-9);
    // A second vector must not be reproduced. Otherwise nothing would have been dropped, and the
    // match on t would say nothing about compensation.
    EXPECT_GT(defect(*M, *A, random_values(A->m, A->is_complex, 2)), 1e-2);
  }
}

TEST(Ildlt, ClippingKeepsTheLargestAndThenTheFirst) {
  const SmatPtr arrow =
      sparse({{8, 1, 2, 1, 1}, {1, 8, 0, 0, 0}, {2, 0, 8, 0, 0}, {1, 0, 0, 8, 0}, {1, 0, 0, 0, 8}}, SMAT_SYMMETRIC);
  const PreconPtr M(precon_ildltpm_create_param(0, 0, 0.4, ITEX_FILL_MAX_PER_COL, nullptr));
  EXPECT_THAT(log_of([&] { precon_setup(M.get(), arrow.get()); }),
              HasSubstr("clipped entries:          3 /        5 ( 60.00%)"));
  // Column 0 of L has four candidates and keeps two: the 2 at index 2, then the first of the three
  // equal ones, at index 1. Eliminating with these two creates one fill entry at (1, 2), which is
  // clipped too, so 3 of 5 go. The kept indices are stored in rising order, not by size.
  EXPECT_THAT(std::span(info_of(M).L->ja, info_of(M).L->nnz), testing::ElementsAre(1, 2));
  EXPECT_EQ(precon_ildltpm_get_mem(M.get()), 3 * (8 * 5 + 16) + 4 * (3 * 2 + 5) + 72 + 4 * 5 + 8 + 24);
}

TEST(Ildlt, OnlyBkKeepsAnEntryThatEqualsTheThreshold) {
  const SmatPtr A = sparse({{4, 1}, {1, 4}}, SMAT_SYMMETRIC);
  const PreconPtr bk(precon_ildlt_bk_create_param(0, 0, 10, average, 2, 0.25, 0)),
      ldlt(precon_ldlt_create_param(0, 0.25));
  ASSERT_TRUE(set_up_quietly(*bk, *A) && set_up_quietly(*ldlt, *A));
  // The multiplier is 1 / 4 = 0.25, which is exact in binary and so meets the threshold exactly.
  EXPECT_EQ(bk->iparam[7], 1);
  EXPECT_EQ(ldlt->iparam[7], 0);
}

// With P·A·Pᵀ = [L 0; Vᵀ I]·[D 0; 0 S]·[Lᵀ V; 0 I], the vector (−L⁻ᵀ·V·z, z) is mapped to (0, S·z).
TEST(Ildlt, SchurModeSplitsIntoTheBlocksOfAnExactFactorization) {
  const ScopedLogLevel quiet(silent_level);
  const std::vector<std::pair<int, std::function<void(ildlt_info*, smat*)>>> factorizations{
      {SMAT_SYMMETRIC,
       [](auto info, auto A) {
         precon_ildlt_stpiv_factorize(info, 0, 1, 0, average, 1e-8, delay, 5, tridiagonal, 0, nullptr, 3, 1, 8, A);
       }},
      {SMAT_COMPLEX_SYMMETRIC,
       [](auto info, auto A) {
         precon_ildlt_stpiv_factorize(info, 0, 0, 0, average, 1e-8, 0, 5, tridiagonal, 0, nullptr, 0, 1, 8, A);
       }},
      {SMAT_SYMMETRIC,
       [](auto info, auto A) {
         precon_ildlt_colpiv_factorize(info, 0, 0, 0, average, 0.3, delay, 0.1, ITEX_PIVOT_COLUMN, 0, nullptr, 1, 1.5,
                                       A);
       }},
      {SMAT_SYMMETRIC, [](auto info, auto A) {
         precon_ildlt_wspiv_factorize(info, 0, 0, 0, average, 0.1, delay, 0, tridiagonal, 0, nullptr, 1, 0, A);
       }}};
  for (const auto& [type, factorize] : factorizations) {
    const SmatPtr A = indefinite(type);
    const bool complex = A->is_complex;
    LdltFactor info;
    // The capture gives the structured binding a name of its own, since capturing one directly is
    // allowed only from C++20 on.
    output_of([&, &run = factorize] { run(&info, A.get()); });
    const Index coarse = info.num_delayed, fine = A->m - coarse;
    // The delayed pivots come last in the order and form the coarse block. With an empty or
    // single-row block the checks below would show little.
    ASSERT_TRUE(coarse > 1 && fine > 1) << coarse;
    smat *v = nullptr, *s = nullptr;
    ASSERT_EQ(precon_ildlt_stpiv_fc_split(&info, fine, &v, &s), &info);
    // The split hands out two new matrices through raw pointers, and these two objects take over
    // freeing them.
    const SmatPtr V(v), S(s);
    EXPECT_TRUE(smat_is_consistent(s));

    const Values z = random_values(coarse, complex), Sz = times(to_dense(*S), z);
    const VecPtr w = to_vec(times(to_dense(*V), z), complex);
    // Solves with Lᵀ in place, w being both right-hand side and result, which gives L⁻ᵀ·V·z in the
    // order of the factor.
    const Values head = to_values(*ildlt_stpiv_bw_solve_lt(&info, w.get(), w.get(), nullptr));
    Values x, image, fine_x, fine_image(fine);
    // Runs over the rows of A, with i the place of the row in the factor. Places below fine take
    // from head, and the others from z at i − fine, so x, image and fine_x end up in the order of
    // A.
    for (const Index i : elements(*info.perm)) {
      x.push_back(i < fine ? -head[i] : z[i - fine]);
      image.push_back(i < fine ? 0 : Sz[i - fine]);
      fine_x.push_back(i < fine ? head[i] : 0);
    }
    EXPECT_LT(distance(times(to_dense(*A), x), image), 1e-9);

    // What is left of the record is a factor of the fine block.
    const Values product = times(to_dense(*A), fine_x);
    for (Index i = 0; i < A->m; ++i) {
      // Back to the order of the factor, as the solve below applies no permutation itself. The
      // rows of the coarse block are left out.
      if (info.perm->p[i] < fine) fine_image[info.perm->p[i]] = product[i];
    }
    const VecPtr b = to_vec(fine_image, complex);
    EXPECT_LT(distance(to_values(*ildlt_stpiv_fw_bw_solve_ldlt(&info, b.get(), b.get(), nullptr)), head), 1e-8);
  }
}

TEST(Ildlt, StpivReportsItsPivots) {
  // A pair, a small pivot that is delayed and cannot be delayed again, and a negative one.
  const SmatPtr A = sparse({{0, 2, 0, 1}, {2, 0, 0, 0}, {0, 0, 0.001, 0}, {1, 0, 0, -3}}, SMAT_SYMMETRIC);
  const PreconPtr M(precon_ildlt_stpiv_create());
  // The pair is [0 2; 2 0] with eigenvalues 2 and −2. Eliminating it leaves the −3 of row 3
  // unchanged, and 0.001 is positive, which makes two of each sign.
  const std::string log = log_of([&] { EXPECT_EQ(precon_setup(M.get(), A.get()), 2); });
  for (const char* line : {"[1x1 Eigenvalues (  1.0000000000000000e-03)]", "ERROR: SHOULD NOT HAPPEN...",
                           "nnz(L): 2,  mat: 4  (  50.00%).]", "Number of 2x2 pivots:               1\n",
                           "Delayed scalar pivots:              1    (first: 2)",
                           "Bad delayed scalar pivots:          1    (smallest: 1.00e-03)",
                           "Number of positive eig.:            2\n", "Number of negative eig.:            2\n"}) {
    EXPECT_THAT(log, HasSubstr(line));
  }
  // Row 2 is delayed to the last place, so row 3 moves up to place 2.
  EXPECT_THAT(elements(*precon_ildlt_stpiv_get_perm(M.get())), testing::ElementsAre(0, 1, 3, 2));
  // Row 3 is coupled to the pair, and its entry takes two slots: the first holds its new place 2,
  // the second only a marker.
  EXPECT_THAT(std::span(info_of(M).L->ja, 2), testing::ElementsAre(2, ITEX_PAIR_PLACEHOLDER));
}

TEST(Ildlt, StpivDelaysASmallPivotBeforeTheBoundOnEigenvalues) {
  struct Case {
    double pivot;
    int small_pivot_mode;
    bool named;  // in the line for a small eigenvalue
  };
  // 1e-3 is above the pivot bound of 1e-8, so it is the bound on eigenvalues that delays and names
  // it. With delay, 1e-10 and 0 are put off before that bound is looked at, so no line appears.
  // With perturb, 1e-10 gets that far and is named.
  const Case cases[] = {{1e-3, delay, true}, {1e-10, delay, false}, {0, delay, false}, {1e-10, perturb, true}};
  for (const auto& [pivot, mode, named] : cases) {
    SCOPED_TRACE(testing::Message() << pivot << ", mode " << mode);
    // Row 0 has no neighbour to pair with. The bounds hold at the unit size, which row 1 brings to 1 or 2.
    const SmatPtr A = to_smat(Matrix(-2, 3, {{0, 0, pivot}, {0, 2, 1}, {1, 1, pivot != 0 ? 1 / pivot : 2}, {2, 2, 3}}));
    LdltFactor info;
    const std::string log = log_of([&] {
      precon_ildlt_stpiv_factorize(&info, 0, 0, 0, average, 1e-8, mode, 0.1, tridiagonal, 0, nullptr, 0, 1, -1,
                                   A.get());
    });
    EXPECT_EQ(info.num_delayed, 1);
    EXPECT_EQ(log.find("[1x1 Eigenvalues") != std::string::npos, named);
  }
}

TEST(Ildlt, ParildltWalksTheWholeTree) {
  const ScopedLogLevel quiet(silent_level);
  // The grid lines 0-1 | 3-4 | 6-9, then the lines 2 and 5 that separate them.
  constexpr std::array place_of_line{0, 1, 4, 2, 3, 9, 5, 6, 7, 8};
  const PermPtr p = new_perm(100);
  for (Index i = 0; i < 100; ++i) p->p[i] = 10 * place_of_line[i / 10] + i % 10;
  const SmatPtr A = laplacian(10);
  const PreconPtr M(parildlt(&tree, p.get(), ITEX_DROP_INVERSE));
  // Children come before their separator, and node k has the children 2k + 1 and 2k + 2. Node 2
  // has no record of its own, so it is factored as a separator although its children 5 and 6 do
  // not exist. The percentages are shares of the 100 rows: rows 50 to 89 make 40%.
  EXPECT_THAT(output_of([&] { EXPECT_EQ(precon_setup(M.get(), A.get()), 1); }),
              testing::EndsWith("fact part  3 (    0 -    19)\nfact part  4 (   20 -    39)\n"
                                "unit prts  3,  4 \nfact sepr  1 (   40 -    49) (10.00%)\n\n3 4 \n"
                                "unit prts  5,  6 \nfact sepr  2 (   50 -    89) (40.00%)\n\n\n"
                                "unit prts  1,  2 \nfact sepr  0 (   90 -    99) (10.00%)\n\n1 3 4 2 \n"));
  EXPECT_LT(product_error(info_of(M), *A), 1e-13);

  const PermPtr smaller = shuffled(81);
  // The order fits the 81 rows, but the tree ends at row 99, so the set-up must refuse it.
  EXPECT_EQ(set_up_quietly(*PreconPtr(parildlt(&tree, smaller.get())), *laplacian(9)), 0);
}

TEST(Ildlt, RefusedOptions) {
  const SmatPtr A = laplacian(2);
  const auto set_up_with = [&](const char* name, int slot, int value) {
    const PreconPtr M(precon_new_by_name(name));
    M->iparam[slot] = value;
    return precon_setup(M.get(), A.get());
  };
  EXPECT_EXIT(set_up_with("ILDLT_SP", 3, ITEX_PIVOT_COLUMN), ExitedWithCode(1), "Pivoting option not supported!");
  EXPECT_EXIT(set_up_with("ILDLT_CP", 0, -1), ExitedWithCode(1), "Unknown dropping style");
  // The value in slot 0 is not what fails here: a PARILDLT made by name has been given no table of
  // parts.
  EXPECT_EXIT(set_up_with("PARILDLT", 0, 0), ExitedWithCode(5), "Need a `metis_partinf2' reordering");
  EXPECT_DEATH(set_up_with("ILDLT_BK", 2, 0), "Max fill strategy 0 unknown");
  // Unlike the options above, this one is only logged, and the set-up still succeeds.
  EXPECT_THAT(log_of([&] { EXPECT_EQ(set_up_with("ichol", 0, 1), 1); }), HasSubstr("Dropping style not supported."));

  const PreconPtr M(precon_cholesky_create());
  // The second pivot is 1 − 2·2/1 = −3, which has no real square root.
  EXPECT_THAT(log_of([&] { EXPECT_EQ(precon_setup(M.get(), sparse({{1, 2}, {2, 1}}, SMAT_SYMMETRIC).get()), 0); }),
              HasSubstr("Diagonal element negative:      1 -3.000000e+00"));
}

}  // namespace
}  // namespace tessolv::test
