/*
 * Compares sparse products, algebra, checks and printing with the same operations on dense
 * matrices. Sample values are small integers, so most comparisons are exact; tolerances appear
 * where random reals or square roots enter. The helpers taken and checked assume ownership of a
 * returned vector or matrix, and checked also verifies its structure before turning it dense.
 * Where a routine writes into one of its operands, the test keeps ownership and compares the
 * operand afterwards.
 */
#include <cfloat>

#include "ITEX/corelib/matrix/smat_check.hpp"
#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/matrix/samples.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using namespace std::complex_literals;
using testing::ElementsAre;
using testing::HasSubstr;

// Computes alpha * x + beta * y entry by entry. x comes by value and doubles as the result, so the
// caller's vector stays as it was.
Values combination(double alpha, Values x, double beta, const Values& y) {
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = alpha * x[i] + beta * y[i];
  return x;
}

Dense dense_product(const Dense& a, const Dense& b) {
  Dense result;
  // A row of the product is that row of a times b, written here as the transpose of b applied to
  // the row.
  for (const Values& row : a) result.push_back(times(flipped(b), row));
  return result;
}

void expect_dense_products(const Sample& sample) {
  const smat* A = sample.A.get();
  const bool complex = A->is_complex;
  for (const bool transposed : {false, true}) {
    SCOPED_TRACE(transposed);
    const Index length = transposed ? A->n : A->m;
    // The transposed product swaps the roles of rows and columns, so the input then has A->m
    // entries and the output A->n.
    const Values x = integers(transposed ? A->m : A->n, complex, 2), y = integers(length, complex, 3);
    const Values ax = times(transposed ? flipped(sample.dense) : sample.dense, x);
    const VecPtr in = to_vec(x, complex);
    // Each call makes a fresh vector filled with y and gives up ownership. The routine must return
    // that same vector, because taken frees what is returned.
    const auto out = [&] { return to_vec(y, complex).release(); };
    const auto general = transposed ? A->linop.gemv_trans : A->linop.gemv;

    EXPECT_EQ(taken((transposed ? smat_vecmul_trans : smat_vecmul)(nullptr, A, in.get())), ax);
    // The output starts as y, yet the result must be plain Ax: this product overwrites. The add
    // variants further down keep y, and treat a null output as zero.
    EXPECT_EQ(taken((transposed ? linop_vecmul_trans : linop_vecmul)(out(), &A->linop, in.get())), ax);
    EXPECT_EQ(taken((transposed ? linop_vecaddmul_trans : linop_vecaddmul)(nullptr, &A->linop, in.get())), ax);
    EXPECT_EQ(taken((transposed ? smat_vecaddmul_trans : smat_vecaddmul)(out(), A, in.get())),
              combination(1, ax, 1, y));
    EXPECT_EQ(taken(general(2, A, in.get(), -3, out())), combination(2, ax, -3, y));
    // With a factor of 0 the old output must be ignored, not multiplied, since 0 * NaN is still
    // NaN.
    EXPECT_EQ(taken(general(1, A, in.get(), 0, to_vec(Values(length, NAN), complex).release())), ax);
    // Using one vector as input and output needs equal lengths, so rectangular matrices stop here.
    if (A->m != A->n) continue;
    // The input is overwritten, so this has to be the last check. Its result is not passed to
    // taken, because in still owns the vector.
    EXPECT_EQ(to_values(*general(2, A, in.get(), -3, in.get())), combination(2, ax, -3, x));
  }
}

TEST(SmatProduct, EveryProductEqualsTheDenseOne) {
  for_each_sample(expect_dense_products);
  // Rectangular shapes are tried in both directions, with general storage, as a symmetric matrix
  // has to be square.
  expect_dense_products(Sample(SMAT_GENERAL, true, 5, 8));
  expect_dense_products(Sample(SMAT_COMPLEX_GENERAL, true, 8, 5));
}

TEST(SmatProduct, TheResidualMayOverwriteAnOperand) {
  for_each_sample([](const Sample& s) {
    const bool complex = s.A->is_complex;
    const Values x = integers(6, complex, 2), b = integers(6, complex, 3), r = combination(-1, times(s.dense, x), 1, b);
    const VecPtr u = to_vec(x, complex), w = to_vec(b, complex);
    EXPECT_EQ(taken(linop_calc_residual(nullptr, &s.A->linop, u.get(), w.get())), r);
    // The residual b - Ax replaces x while x is still an operand, so a row written too early would
    // spoil later rows. It runs second because it destroys u.
    EXPECT_EQ(to_values(*linop_calc_residual(u.get(), &s.A->linop, u.get(), w.get())), r);
  });
}

TEST(Smat, ABorrowedOneBasedMatrixIsReadWhereItLies) {
  for (const int type : {11, -2, 13, 6}) {
    const Matrix a = random_matrix(type, grid(4, 3));
    const auto A = borrow(a);
    const Values x = random_values(a.n, a.complex());
    EXPECT_LT(distance(taken(smat_vecmul(nullptr, A.get(), to_vec(x, a.complex()).get())), a.times(x)), 1e-13);
    // Reordering by the identity gives a new matrix that must pass the zero-based checks, although
    // its source is one-based.
    EXPECT_LT(distance(times(checked(*permuted(*A, identity_permutation(a.n))), x), a.times(x)), 1e-13);
    // The arrays must still be one-based after the products, because they belong to the caller.
    EXPECT_TRUE(is_consistent(*A, 1));
  }
}

TEST(Smat, AWrapperShiftsTheCallersArraysAndBack) {
  // In zero-based terms row 0 holds columns 0 and 1, and row 1 holds column 1. The arrays live on
  // the stack, so the wrapper shifts them in place but must not free them.
  int ia[] = {1, 3, 4}, ja[] = {1, 2, 2};
  double a[] = {2, 1, 3};
  const Wrapper<smat> A(smat_new_from(2, 2, ia, ja, a, SMAT_SYMMETRIC, 1));
  EXPECT_EQ(checked(*A), (Dense{{2, 1}, {1, 3}}));
  EXPECT_THAT(ja, ElementsAre(0, 1, 1));
  smat_to_fortran_indexing(A.get());
  EXPECT_THAT(ia, ElementsAre(1, 3, 4));
  EXPECT_THAT(ja, ElementsAre(1, 2, 2));
}

TEST(Smat, CopiesAndResizing) {
  const SmatPtr A = sparse({{1. + 2i, 3i}, {3i, 4}}, SMAT_COMPLEX_SYMMETRIC);
  EXPECT_EQ(checked(smat_copy(A.get())), to_dense(*A));
  EXPECT_EQ(checked(smat_copy_structure(A.get())), (Dense{{1, 1}, {1, 1}}));
  // The off-diagonal 3i has no real part and becomes 0.
  EXPECT_EQ(checked(smat_complex_to_real(A.get())), (Dense{{1, 0}, {0, 4}}));
  EXPECT_EQ(checked(vec_trans_matrix(to_vec({2, 3}).get())), (Dense{{2, 0}, {0, 3}}));
  EXPECT_EQ(smat_new_nnz(2, 2, -1, SMAT_GENERAL), nullptr);

  // A negative size is refused with a message, and the matrix keeps its 3 entries.
  EXPECT_EQ(log_of([&] { smat_realloc(A.get(), -1); }), lines({"ERROR: smat_realloc: out of memory."}));
  EXPECT_EQ(A->nnz, 3);
  EXPECT_EQ(log_of([&] { smat_realloc(A.get(), 0), smat_free(nullptr); }),
            lines({"WARNING: Try to allocate matrix with nnz == 0.", "WARNING: Trying to free NULL matrix."}));
  // Setting the size to 0 clears the count but leaves the old values readable: a[1] is the
  // imaginary part of 1 + 2i, as real and imaginary parts alternate.
  EXPECT_TRUE(A->nnz == 0 && A->a[1] == 2);
}

TEST(SmatCheck, ReportsEveryDefectInOrder) {
  struct Case {
    std::vector<Index> ia, ja;
    std::vector<double> a;
    bool passes;
    std::string log;
  };
  const std::string missing = "ERROR: Matrix has 1 missing diagonal elements (first: 1).";
  // A zero on the diagonal or an empty row only draws a warning, while a missing diagonal entry of
  // a symmetric matrix is an error and fails the check. In the third case row 0 holds columns 2
  // and 0, which is out of order and out of range at once, and row 1 holds column 0, which lies
  // below the diagonal.
  const Case cases[] = {
      {{0, 2, 3}, {0, 1, 1}, {1, 1, 0}, true, lines({"WARNING: Matrix has 1 zero diagonal elements (first: 1)."})},
      {{0, 2, 2},
       {0, 1},
       {1, 1},
       false,
       lines({"WARNING: ia[2] (2) <= ia[1] (2)", "WARNING: Matrix has 1 non-increasing rows.", missing})},
      {{0, 2, 3},
       {2, 0, 0},
       {1, 1, 1},
       false,
       lines({"ERROR: ja[0] (2) >= ja[1] (0) in row 0", "ERROR: ja[0] out of bounds: 2 (>= 2)",
              "ERROR: Matrix has 1 out-of-bounds elements.", "ERROR: Matrix has 1 elements in wrong order.",
              "ERROR: Symmetric matrix has element (1, 0) in lower part.",
              "ERROR: Symmetric matrix has 1 elements in lower part.", missing})},
      // Row starts that point far outside the arrays.
      {{0, 2, 1 << 30}, {0, 1}, {1, 1}, false, lines({"ERROR: Matrix nnz not consistent!", missing})},
      {{-(1 << 30), 1, 1},
       {0, 1},
       {1, 1},
       false,
       lines({"ERROR: ia[0] != 0", "WARNING: ia[1] (1) <= ia[0] (-1073741824)",
              "WARNING: Matrix has 2 non-increasing rows.", "ERROR: Matrix nnz not consistent!", missing})},
  };
  for (const Case& c : cases) {
    const auto A = borrow_smat({2, 2, true}, c.ia.data(), c.ja.data(), c.a.data());
    // The count comes from the length of the array, because the last row start is wrong on purpose
    // in some cases, such as 1 << 30.
    A->nnz = Index(c.ja.size());
    EXPECT_EQ(log_of([&] { EXPECT_EQ(smat_is_consistent(A.get()), c.passes); }), c.log);
  }
}

TEST(Smat, RowCountsAndTheColumnIndex) {
  const Dense a{{1, 1, 1}, {1, 0, 0}, {1, 0, 1}};
  // A symmetric matrix stores only its upper triangle, yet must report the same counts as the
  // general one. Upper and lower counts both include the diagonal: row 2 has 1 and 2, and its full
  // count is 2.
  for (const int type : {SMAT_GENERAL, SMAT_SYMMETRIC}) {
    EXPECT_THAT(taken(smat_get_row_nnzs(sparse(a, type).get())), ElementsAre(3, 1, 2));
    EXPECT_THAT(taken(smat_get_row_nnzs_U(sparse(a, type).get())), ElementsAre(3, 0, 1));
    EXPECT_THAT(taken(smat_get_row_nnzs_L(sparse(a, type).get())), ElementsAre(1, 1, 2));
  }
  const SmatPtr wide = sparse({{0, 1, 0, 1}, {1, 0, 0, 1}});
  // The stored entries are (0, 1), (0, 3), (1, 0) and (1, 3), at value positions 0 to 3. Column 0
  // holds only (1, 0), so val_pos starts with 2; column 2 is empty, so its start repeats.
  const Owned<smat_col_index, ReleaseWith<smat_col_index_free>> index(smat_col_index_new(wide.get()));
  EXPECT_THAT(std::vector(index->col_start, index->col_start + 5), ElementsAre(0, 1, 2, 2, 4));
  EXPECT_THAT(std::vector(index->row_ind, index->row_ind + 4), ElementsAre(1, 0, 0, 1));
  EXPECT_THAT(std::vector(index->val_pos, index->val_pos + 4), ElementsAre(2, 0, 1, 3));
}

TEST(SmatAlgebra, MatrixProductsAndTransposes) {
  for (const int type : {SMAT_GENERAL, SMAT_COMPLEX_GENERAL}) {
    // The sizes chain as 5x7, 7x4 and the transpose of 6x4, which gives a 5x6 result.
    const Sample a(type, true, 5, 7), b(type, true, 7, 4, 2), d(type, false, 6, 4, 3);
    const Dense ab = dense_product(a.dense, b.dense), abd = dense_product(ab, flipped(d.dense));
    EXPECT_EQ(checked(smat_matmul(a.A.get(), b.A.get())), ab);
    EXPECT_EQ(checked(smat_matmul3_ABCt(a.A.get(), b.A.get(), d.A.get())), abd);
    // d is transposed in place, so the plain triple product below must equal the earlier one with
    // the transposed third factor.
    smat_trans(d.A.get());
    EXPECT_EQ(checked(*d.A), flipped(d.dense));
    EXPECT_EQ(checked(smat_matmul3(a.A.get(), b.A.get(), d.A.get())), abd);
  }
  // A product much fuller than its factors, and an empty one.
  const Dense ones(1, Values(30, 1));
  // Two factors of 30 entries each give 900, so the result cannot be sized from the number of
  // entries in the factors.
  EXPECT_EQ(checked(smat_matmul(sparse(flipped(ones)).get(), sparse(ones).get())), Dense(30, ones[0]));
  EXPECT_THAT(log_of([] { checked(smat_matmul(sparse({{1}}).get(), sparse({{0}}).get())); }), HasSubstr("nnz == 0"));
}

TEST(SmatAlgebra, SumsDifferencesAndComparisons) {
  for_each_sample([](const Sample& s) {
    // The type code 2 * is_complex is the general one with the same kind of values, so b matches
    // s.A in everything but symmetry.
    const Sample b(2 * s.A->is_complex, false, 6, 6, 2);
    EXPECT_EQ(checked(smat_sub(s.A.get(), b.A.get())),
              tabulate(6, 6, [&](Index i, Index j) { return s.dense[i][j] - b.dense[i][j]; }));
    const SmatPtr general = sparse(s.dense, 2 * s.A->is_complex);
    // Structure is compared as that of the full matrix, so symmetric and general storage of the
    // same entries count as equal.
    EXPECT_TRUE(smat_equal_structure(s.A.get(), general.get()));
    EXPECT_FALSE(smat_equal_structure(s.A.get(), b.A.get()));
    if (s.A->is_complex) return;

    // Only the stored triangle is added to a general matrix.
    const auto stored = [&](Index i, Index j) { return s.A->sym && j < i ? 0.0 : s.dense[i][j]; };
    EXPECT_EQ(checked(smat_add(s.A.get(), b.A.get())),
              tabulate(6, 6, [&](Index i, Index j) { return stored(i, j) + b.dense[i][j]; }));
    EXPECT_EQ(SmatPtr(smat_add(s.A.get(), s.A.get()))->sym, s.A->sym);
    // With gaps this stores explicit zeros on the diagonal that s.A lacks, and the two must still
    // compare as equal.
    smat_insert_zero_diags(general.get());
    EXPECT_TRUE(smat_equal(general.get(), s.A.get()));
    // The last entry but one is changed slightly; a tolerance of 1e-10 or more would hide it.
    general->a[general->nnz - 2] += 1e-10;
    EXPECT_FALSE(smat_equal(general.get(), s.A.get()));
  });
}

TEST(SmatAlgebra, NormsAndTheDiagonalAreThoseOfTheFullMatrix) {
  for_each_sample([](const Sample& s) {
    Values d(6);
    double squares = 0;
    // i runs over all 36 entries, with i / 6 as row and i % 6 as column. std::norm gives the
    // squared modulus, so the root below is the Frobenius norm.
    for (Index i = 0; i < 36; ++i) squares += std::norm(s.dense[i / 6][i % 6]), d[i / 6] = s.dense[i / 6][i / 6];
    EXPECT_NEAR(smat_frobenius_norm(s.A.get()), std::sqrt(squares), 1e-13);
    EXPECT_EQ(taken(smat_get_diag(s.A.get())), d);
  });
  const SmatPtr A = sparse({{1, -7, 2}, {0, 3, -4}}), S = sparse({{0, -5}, {-5, 3}}, SMAT_SYMMETRIC);
  EXPECT_EQ(taken(smat_row_1_norms(A.get())), (Values{10, 7}));
  EXPECT_EQ(taken(smat_row_inf_norms(A.get())), (Values{7, 4}));
  EXPECT_EQ(taken(smat_col_1_norms(A.get())), (Values{1, 10, 6}));
  EXPECT_EQ(taken(smat_col_inf_norms(A.get())), (Values{1, 7, 4}));
  EXPECT_EQ(smat_row_sum_norm(A.get()), 5);
  // The diagonal of the product with the transpose holds the squared row norms: 1 + 49 + 4 = 54
  // and 9 + 16 = 25.
  EXPECT_EQ(taken(smat_matmul_diag_BBt(A.get())), (Values{54, 25}));
  // With 1 as the split, row 0 counts only columns from 1 on, 49 + 4 = 53, and row 1 gets 0.
  EXPECT_EQ(taken(smat_matmul_diag_BBt_kkt(A.get(), 1)), (Values{53, 0}));
  EXPECT_EQ(taken(smat_row_inf_norms(S.get())), (Values{5, 5}));
  // Row 1 of S is stored as 3 alone; the mirrored -5 must be included to reach 5 + 3 = 8.
  EXPECT_TRUE(smat_1_norm(S.get()) == 8 && smat_inf_norm(S.get()) == 8);
  EXPECT_DEATH(smat_inf_norm(sparse({{1i}}, SMAT_COMPLEX_GENERAL).get()), "is_complex");
}

TEST(SmatAlgebra, ScalingsOfARectangularMatrix) {
  const SmatPtr A = sparse({{1, 0, 2}, {3, 0, 4}});
  const VecPtr u = to_vec({1, 2}), v = to_vec({3, 5, 7});
  EXPECT_THAT(log_of([&] { smat_scale(A.get(), u.get(), v.get()); }, debug_level),
              testing::StartsWith(lines({"\tsrc/ITEX/corelib/smat: Scaling matrix ..."})));
  // The rows are multiplied by u a second time, so the 4 becomes 2 * 4 * 7 * 2 = 112.
  smat_scale_left(A.get(), u.get());
  EXPECT_EQ(checked(*A), (Dense{{3, 0, 14}, {36, 0, 112}}));
  // Adds u[i] + v[j] to the stored entries only: 3 + 4 = 7 and 36 + 5 = 41. The diagonal steps
  // then turn 7 into 2 * 7 + 1 = 15, while position (1, 1) is not stored and stays empty.
  smat_add_r2(A.get(), u.get(), v.get());
  smat_scale_diag(A.get(), 2);
  smat_add_diag(A.get(), 1);
  EXPECT_EQ(checked(*A), (Dense{{15, 0, 22}, {41, 0, 121}}));
  smat_scale_exp(A.get(), u.get(), v.get());
  // Entry 2 is (1, 0), whose exponent is u[1] + v[0] = 2 + 3.
  EXPECT_DOUBLE_EQ(A->a[2], 41 * std::exp(5));

  const SmatPtr D(smat_ident(3));
  // Adds 3 times the vector to the diagonal from index 1 on, which gives 1, 4 and -2 before the
  // inversion.
  smat_add_diag_vec(D.get(), 3, to_vec({1, -1}).get(), 1);
  EXPECT_EQ(checked(smat_invert_diag(D.get())), (Dense{{1, 0, 0}, {0, 0.25, 0}, {0, 0, -0.5}}));
}

TEST(SmatAlgebra, TheJacobiSweepUsesOnlyTheOldIterate) {
  for (const int type : {SMAT_GENERAL, SMAT_SYMMETRIC}) {
    const VecPtr x = to_vec({2, 4});
    // The old residuals are 10 - 4 - 4 = 2 and 10 - 2 - 16 = -8, so x becomes 2 + 0.5 * 2 / 2 =
    // 2.5 and 4 - 0.5 * 8 / 4 = 3. Using the new 2.5 in row 1 would give 2.9375 instead.
    smat_damped_jacobi(sparse({{2, 1}, {1, 4}}, type).get(), 0.5, x.get(), to_vec({10, 10}).get());
    EXPECT_EQ(to_values(*x), (Values{2.5, 3}));
  }
}

TEST(SmatPrint, EntriesListingsAndTheResidual) {
  const SmatPtr A = sparse({{1e-20, -1.5}, {-1.5, 0}}, SMAT_SYMMETRIC), empty = sparse({{0}});
  double re, im;
  // Element (1, 0) lies below the diagonal and has to be found through its stored mirror (0, 1).
  EXPECT_TRUE(smat_get_ij_elem(A.get(), 1, 0, &re, &im) && re == -1.5 && im == 0);
  // The diagonal entry of row 1 is not stored; this variant then reports DBL_MIN for both parts.
  EXPECT_TRUE(smat_get_ij_elem_ex(A.get(), 1, 1, &re, &im) && re == DBL_MIN && im == DBL_MIN);
  EXPECT_EQ(output_of([&] { smat_print_named(A.get(), "A"), smat_print_structure(A.get()); }),
            "Matrix A (2x2):\n  0     -1.50   0.00 \n -1.50   0.00   .    \n\n[][]\n . .\n\n");
  EXPECT_EQ(output_of([&] { smat_print_raw(empty.get()); }),
            "*A     = { 1, 1, 0, non-symmetric };\n*A->ia = { 0, 0 }\n*A->ja = {  }\n*A->a = {  }\n\n");
  EXPECT_THAT(output_of([] { smat_print_raw(identity_matrix(40).get()); }), HasSubstr("18, 19, ..., 21, 22"));
  // At order 41 the printout is suppressed altogether.
  EXPECT_EQ(output_of([] { smat_print(identity_matrix(41).get()); }), "");

  // The residual is 8 - 2 * 3 = 2, so the three lines are 2 / 8, 2 / (2 + 8) and 2 / (6 + 8). The
  // first is also the return value.
  EXPECT_EQ(log_of([] { EXPECT_EQ(print_residual(sparse({{2}}).get(), to_vec({3}).get(), to_vec({8}).get()), 0.25); }),
            lines({"", "Relative residual against original matrix:  2.500000e-01   |b - Ax| / |b|",
                   " Scaled  residual against original matrix:  2.000000e-01   |b - Ax| / (|A| + |b|)",
                   "Backward error    against original matrix:  1.428571e-01   |b - Ax| / (|A||x| + |b|)", "",
                   "|A|: 2.000000e+00   |b|: 8.000000e+00   |x|: 3.000000e+00   |b-Ax|: 2.000000e+00"}));
}

TEST(SmatComplex, TheRealFormulationsAndTheWayBack) {
  for_each_sample([](const Sample& s) {
    if (!s.A->is_complex) return;
    for (const int formulation : {1, 2}) {
      const auto expected = [&](Index i, Index j) {
        const Complex a = s.dense[i % 6][j % 6];
        // The first formulation places -Im at the top right and Re at the bottom right; the second
        // has Im and -Re there, which keeps a symmetric matrix symmetric.
        const double blocks[2][2][2] = {{{a.real(), -a.imag()}, {a.imag(), a.real()}},
                                        {{a.real(), a.imag()}, {a.imag(), -a.real()}}};
        return blocks[formulation - 1][i / 6][j / 6];
      };
      EXPECT_EQ(checked(smat_cpx_to_2x2(s.A.get(), formulation)), tabulate(12, 12, expected));
    }
    // The way back is checked for the first formulation only; its sign convention reads the top
    // right block as -Im.
    EXPECT_EQ(checked(smat_2x2_to_cpx(SmatPtr(smat_cpx_to_2x2(s.A.get(), 1)).get())), s.dense);
  });
  // The upper half alone fixes the result: -2 with no real part beside it becomes 2i, and 1 with
  // -3 becomes 1 + 3i. Row 0 has two imaginary entries but one real entry, which logs the error,
  // yet the values must still come out right.
  const SmatPtr lone_imaginary = sparse({{0, 1, -2, -3}, {4, 0, 0, -5}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  EXPECT_EQ(log_of([&] { EXPECT_EQ(checked(smat_2x2_to_cpx(lone_imaginary.get())), (Dense{{2i, 1. + 3i}, {4, 5i}})); }),
            lines({"ERROR: c_cnt > r_cnt: 0"}));
  EXPECT_EXIT(smat_cpx_to_2x2(sparse({{1}}, SMAT_COMPLEX_GENERAL).get(), 3), testing::ExitedWithCode(1),
              "Unknown 2x2 real formulation.");
}

}  // namespace
}  // namespace tessolv::test
