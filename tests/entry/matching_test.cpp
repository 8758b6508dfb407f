// The matching and the scaling as a caller of tessolv_ sees them.
#include <gmock/gmock.h>
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sparse/permutation.hpp"
#include "support/solver.hpp"

namespace tessolv::test {
namespace {

// The entries are counted from zero. The first row has none below the diagonal and the last has
// none above it.
std::vector<Triplet> tridiagonal(Index n, double below, double diagonal, double above) {
  std::vector<Triplet> entries;
  for (Index i = 0; i < n; ++i) {
    entries.push_back({i, i, diagonal});
    if (i + 1 < n) entries.insert(entries.end(), {{i + 1, i, below}, {i, i + 1, above}});
  }
  return entries;
}

// [T I; I 0] with T = tridiag(−1, 2, −1) of order m.
Matrix saddle_point(int type, Index m) {
  std::vector<Triplet> entries = tridiagonal(m, -1, 2, -1);
  // The zeros on the diagonal of the second block are stored, so every row has a diagonal entry in
  // the pattern.
  for (Index i = 0; i < m; ++i) entries.insert(entries.end(), {{i, m + i, 1}, {m + i, i, 1}, {m + i, m + i, 0}});
  return {type, 2 * m, entries};
}

// A copy of an array in pages that cannot be written.
template <class T>
class ReadOnly {
 public:
  // The pages must be writable for the copy and are locked only after it; from then on a write by
  // the solver ends the process with a fault. bytes_ is declared before pages_ because the mapping
  // needs the size.
  explicit ReadOnly(const std::vector<T>& values)
      : bytes_(values.size() * sizeof(T)),
        pages_(mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    std::memcpy(pages_, values.data(), bytes_);
    EXPECT_EQ(mprotect(pages_, bytes_, PROT_READ), 0);
  }
  // A copy would unmap the same pages twice.
  ReadOnly(const ReadOnly&) = delete;
  ~ReadOnly() { munmap(pages_, bytes_); }
  // The pointer is not const, so it can be passed to tessolv_ as it is; the pages, not the type,
  // forbid the write.
  T* data() const { return static_cast<T*>(pages_); }

 private:
  std::size_t bytes_;
  void* pages_;
};

TEST(MatchedSolve, ConstraintsStayBesideTheirVariablesAndTheInertiaIsExact) {
  constexpr Index m = 500;
  for (const int mode : {2, 4}) {
    for (const auto& [ordering, threads] : {std::pair{0, 1}, {1, 4}, {2, 1}, {2, 4}}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", ordering " << ordering << ", threads " << threads);
      Solver solver(saddle_point(-2, m), {{13, mode}, {11, 1}, {21, 1}, {5, -1}, {2, ordering}, {3, threads}});
      ASSERT_EQ(solver.run(13), 0);
      EXPECT_LT(solver.backward_error(), 1e-14);
      // Each eigenvalue t of T gives two of the whole matrix, the roots of λ² - tλ - 1 = 0. Their
      // product is -1, so one is positive and one negative, which makes m of each.
      EXPECT_THAT((std::array{solver.iparam(22), solver.iparam(23)}), testing::ElementsAre(m, m));

      // The solver returns the permutation counted from one, while inverse_of takes it from zero.
      for (Index& variable : solver.perm) --variable;
      const std::vector<Index> position = inverse_of(solver.perm);
      // Variable i and its constraint m + i have to be neighbours in the elimination order, in
      // either order, so that they can form one 2-by-2 pivot.
      for (Index i = 0; i < m; ++i) ASSERT_EQ(std::abs(position[i] - position[m + i]), 1) << i;
    }
  }
}

// A matrix without constraints is taken for one in no units: each row's diagonal entry is measured against its row.
// Where every row was taken for a constraint, the whole matrix would be paired with nothing and perturbed.
TEST(MatchedSolve, TheConstraintGuessIsTheSameInAnyUnits) {
  const Matrix a = Matrix::dense(11, {{4, 0, 0}, {1, 4, 1}, {0, 1, 4}});
  const Values x{1, 2, 3};
  for (const int mode : {3, 4}) {
    for (const int k : {-1000, -300, -100, -30, 0, 30, 100, 300, 1000}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " at 2^" << k);
      Matrix scaled = a;
      // Multiplying by a power of two is exact here, since even 4·2^1000 stays in range. All
      // scales therefore pose the same problem and the expected x needs no allowance for rounded
      // input.
      for (double& value : scaled.a) value = std::ldexp(value, k);
      Solver solver(scaled, {{13, mode}, {11, 1}});
      solver.set_rhs(scaled.times(x));
      ASSERT_EQ(solver.run(13), 0);
      EXPECT_EQ(solver.iparam(14), 0);
      EXPECT_LT(distance(solver.solution(), x), 1e-15);  // the matching's factors round, from their logarithms
    }
  }
}

TEST(MatchedSolve, EveryModeOnlyReadsTheMatrixWhateverTheOrderOfItsColumns) {
  for (const int type : {-2, -4, 6, 11, 13}) {
    for (const int mode : {1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", mode " << mode);
      Solver s(saddle_point(type, 20), {{13, mode}, {11, 1}, {21, 1}});
      Matrix& matrix = s.matrix;
      // A complex value takes two doubles, so both move with their column.
      const int width = matrix.complex() ? 2 : 1;
      // The loop stops before row 20 of T, which has no entry above its diagonal. Where only a
      // triangle is stored, its last two entries are the diagonal and the constraint, and a swap
      // would move the diagonal from its first place.
      for (Index i = 0; i + 1 < 20; ++i) {  // the last two entries of the row change places
        // With ia counted from one, the last entry of row i is at ia[i + 1] - 2 from zero, and the
        // one before it at ia[i + 1] - 3.
        const Index k = matrix.ia[i + 1] - 3;
        std::swap(matrix.ja[k], matrix.ja[k + 1]);
        std::swap(matrix.a[width * k], matrix.a[width * (k + 1)]);
      }
      const ReadOnly ia(matrix.ia), ja(matrix.ja);
      const ReadOnly a(matrix.a);
      // The error starts at 1, so a call that never sets it fails the test.
      int ido = 13, error = 1;
      tessolv_(s.handle.data(), &s.max_fac_store, &s.matrix_number, &matrix.type, &ido, &matrix.n, a.data(), ia.data(),
               ja.data(), s.perm.data(), &s.nb, s.parameters.data(), &s.message_level, s.b.data(), s.x.data(), &error);
      ASSERT_EQ(error, 0);
      EXPECT_LT(s.backward_error(), 1e-14);
    }
  }
}

TEST(MatchedSolve, PaddedAnalysisServesNewValues) {
  Solver solver(saddle_point(-2, 30), {{13, 2}, {11, 1}, {21, 1}});
  ASSERT_EQ(solver.run(12), 0);
  // The factors 1, 2, 3 repeat over the entries, so the new values are no mere multiple of those
  // that the matching saw. Phase 23 must still work with the old analysis.
  for (std::size_t k = 0; k < solver.matrix.a.size(); ++k) solver.matrix.a[k] *= 1 + k % 3;
  ASSERT_EQ(solver.run(23), 0);
  EXPECT_LT(solver.backward_error(), 1e-14);
}

TEST(MatchedSolve, FactorsBeyondTheRangeOfADoubleAreNotApplied) {
  // Factors that bring the matched entries to one and the others to at most one have to halve from
  // row to row but one. Over 3000 rows they spread by 2^1499, more than a double can grow from 1.
  Solver solver(Matrix(11, 3000, tridiagonal(3000, -4, 2, 2)));
  ASSERT_EQ(solver.run(13), 0);
  EXPECT_LT(solver.backward_error(), 1e-12);
}

TEST(MatchedSolve, ZeroRowBecomesAPerturbedPivotAndANaNIsRefused) {
  // The matrix is [0 0; 2 0]. The 2 can serve as a pivot and the other pivot is zero, hence a
  // count of one.
  Solver solver(Matrix(11, 2, {{0, 0, 0}, {0, 1, 0}, {1, 0, 2}, {1, 1, 0}}));
  ASSERT_EQ(solver.run(13), 0);
  EXPECT_EQ(solver.iparam(14), 1);
  EXPECT_TRUE(is_finite(solver.x[0]) && is_finite(solver.x[1]));

  // The refusal comes from phase 11 already, because the matching reads the values during the
  // analysis.
  solver.matrix.a[0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(solver.run(11), -6);
}

}  // namespace
}  // namespace tessolv::test
