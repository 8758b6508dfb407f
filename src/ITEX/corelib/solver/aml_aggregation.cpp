// Aggregates of strongly coupled points, after Vaněk, Mandel and Brezina, and the prolongation from them.
#include <cmath>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/solver/coarsening.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/aml_aggregation";

// Each pass walks the points in index order and writes straight into the caller's span, so a
// decision made for one point is seen by the next one within the same pass. A point that has a
// number never changes it.
class Aggregation {
 public:
  Aggregation(const smat& A, double epsilon, std::span<Index> aggregate_of)
      : A_(view(A)), diagonal_(diagonal(A)), epsilon_(epsilon), aggregate_(aggregate_of) {
    std::ranges::fill(aggregate_, none);
  }

  // Returns the number of aggregates.
  Index run() {
    // The order matters: found needs neighbourhoods that nobody has touched, join hangs points
    // onto the aggregates that exist by then, and collect_rest numbers whatever is still free, so
    // that no point is left at none.
    for (const auto pass : {&Aggregation::found, &Aggregation::join, &Aggregation::collect_rest}) {
      for (Index i = 0; i < A_.rows; ++i) {
        if (is_free(i)) (this->*pass)(i);
      }
    }
    return count_;
  }

 private:
  bool is_free(Index i) const { return aggregate_[i] == none; }

  // Here k is a position within row i, not a column. The squared entry is compared, so for epsilon
  // 0.08 and two diagonals of 2 the bound is 0.32: an entry of -1 is strong and one of -0.5, with
  // square 0.25, is weak. A zero on either diagonal makes the bound 0 and the entry strong.
  bool is_strong(Index i, Index k) const {
    const Index j = A_.column(k);
    return j != i && A_.a[k] * A_.a[k] >= std::abs(epsilon_ * diagonal_->v[i] * diagonal_->v[j]);
  }

  // A point whose neighbours are all free forms an aggregate with the strong ones, if it has any.
  void found(Index i) {
    // Weak neighbours count here as well. The check is complete before the first write, so a point
    // that is turned away leaves no half-built aggregate.
    for (Index k = A_.begin(i); k < A_.end(i); ++k) {
      if (!is_free(A_.column(k))) return;
    }
    for (Index k = A_.begin(i); k < A_.end(i); ++k) {
      if (is_strong(i, k)) aggregate_[i] = aggregate_[A_.column(k)] = count_;
    }
    // Without a strong neighbour, i is still free and count_ stays, which keeps the numbers free
    // of gaps.
    if (!is_free(i)) ++count_;
  }

  // A point joins its first strong neighbour that has an aggregate.
  void join(Index i) {
    for (Index k = A_.begin(i); k < A_.end(i) && is_free(i); ++k) {
      // The neighbour may itself be free. Copying its none leaves i free, and the loop goes on to
      // the next entry.
      if (is_strong(i, k)) aggregate_[i] = aggregate_[A_.column(k)];
    }
  }

  // A point forms an aggregate with its free neighbours, however weak.
  void collect_rest(Index i) {
    // The point is numbered before its row is read, so one without free neighbours becomes an
    // aggregate of its own.
    aggregate_[i] = count_;
    for (Index k = A_.begin(i); k < A_.end(i); ++k) {
      if (is_free(A_.column(k))) aggregate_[A_.column(k)] = count_;
    }
    ++count_;
  }

  const SmatView<double> A_;
  const VecPtr diagonal_;
  const double epsilon_;
  const std::span<Index> aggregate_;
  // Both the count so far and the number that the next aggregate gets.
  Index count_ = 0;
};

// I − ω·D⁻¹·A, with the rows of I where D is 0.
SmatPtr jacobi_step(const smat& A, double omega) {
  const auto a = view(A);
  const VecPtr d = diagonal(A);
  SmatBuilder<> S({A.m, A.n}, A.nnz);
  for (Index i = 0; i < A.m; ++i, S.end_row()) {
    if (d->v[i] == 0) {
      S.add(i, 1);
      continue;
    }
    const double weight = -omega / d->v[i];
    // The 1 of the identity goes onto the stored diagonal entry, which exists because d is not 0
    // here. For omega 2/3, a diagonal of 4 and a neighbour of -1, weight is -1/6 and the row
    // becomes 1/3 and 1/6.
    for (Index k = a.begin(i); k < a.end(i); ++k) S.add(a.column(k), weight * a.a[k] + (a.column(k) == i ? 1 : 0));
  }
  return S.finish_quietly();
}

}  // namespace

Aggregates aggregate(const smat& A, double epsilon) {
  TESSOLV_REQUIRE(source, A.m == A.n && !A.is_complex);
  log_debug(source, "Aggregating ...");
  Aggregates aggregates{new_perm(A.m)};
  aggregates.count = Aggregation(A, epsilon, elements(*aggregates.of_point)).run();
  return aggregates;
}

SmatPtr tentative_prolongation(std::span<const Index> aggregate_of, Index aggregates, Index block_size) {
  const Index rows = checked_count(std::ssize(aggregate_of) * Offset{block_size});
  SmatBuilder<> P({rows, checked_count(Offset{aggregates} * block_size)}, rows);
  for (const Index aggregate : aggregate_of) {
    TESSOLV_REQUIRE(source, aggregate >= 0 && aggregate < aggregates);
    // Component t of a point maps to component t of its aggregate. With block_size 2, a point in
    // aggregate 3 gets two rows, with their 1 in columns 6 and 7.
    for (Index t = 0; t < block_size; ++t, P.end_row()) P.add(block_size * aggregate + t, 1);
  }
  return P.finish_quietly();
}

SmatPtr smoothed_prolongation(const smat& A, const smat& tentative, double epsilon, double omega) {
  TESSOLV_REQUIRE(source, A.m == A.n && !A.sym);
  // The filter works in place, so it gets a copy and the caller's A stays as it is.
  const SmatPtr strong = copy_of(A);
  sparsify_by_diagonal(*strong, epsilon, false);
  log_status("\tSparsified A:  %.2f%%  (factor:  %.2e)", 100.0 * strong->nnz / A.nnz, epsilon);
  // Both the entries and the diagonal of the smoothing step come from the filtered matrix, not
  // from A.
  return product(*jacobi_step(*strong, omega), tentative);
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

perm* aml_aggregate_vmb(const smat* A, double epsilon, int* nagg) {
  return hand_over([&] {
    Aggregates aggregates = aggregate(*A, epsilon);
    *nagg = aggregates.count;
    return std::move(aggregates.of_point);
  });
}

smat* aml_build_tentative_block_prolong(int n, int nagg, const perm* aggregate, int block_size) {
  // The array may be longer than n; just its first n points get rows.
  TESSOLV_REQUIRE(source, n >= 0 && n <= std::ssize(elements(*aggregate)));
  return hand_over(
      [&] { return tentative_prolongation(elements(*aggregate).first(n), nagg, std::max(block_size, 1)); });
}

smat* aml_build_tentative_prolong(int n, int nagg, const perm* aggregate) {
  return aml_build_tentative_block_prolong(n, nagg, aggregate, 1);
}

smat* aml_build_aggregate_vmb_prolong(const smat* A, const smat* tentative, double epsilon, double omega) {
  return hand_over([&] { return smoothed_prolongation(*A, *tentative, epsilon, omega); });
}
