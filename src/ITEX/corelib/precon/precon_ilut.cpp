// ILUT: Gaussian elimination row by row, with a threshold and a limit on the entries of each row.
#include <functional>
#include <queue>
#include <vector>

#include "ITEX/corelib/matrix/general_form.hpp"
#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/precon/dropping.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "tessolv/itex/ilu.h"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/precon_ilut";

// A zero pivot becomes (drop_tol + this) times the mean magnitude in its row of A.
constexpr double zero_pivot_share = 1e-4;

struct Candidate {
  Index column;
  double value, rank;
};

// Keeps the `count` of highest rank. Unlike std::nth_element, it decides ties alike on every platform.
void quick_split(std::vector<Candidate>& row, Index count) {
  if (std::ssize(row) <= count) return;
  for (Index first = 0, last = static_cast<Index>(row.size()) - 1;;) {
    Index middle = first;
    for (Index j = first + 1; j <= last; ++j) {
      if (row[j].rank > row[first].rank) std::swap(row[++middle], row[j]);
    }
    std::swap(row[middle], row[first]);
    if (middle == count) break;
    if (middle > count) {
      last = middle - 1;
    } else {
      first = middle + 1;
    }
  }
  row.resize(count);
}

// L holds the multipliers by rows. A row of U starts with the inverse of its pivot. A multiplier is ranked by the
// weight of its row of U, with drop_tol at the unit size 2^unit_exponent of the caller's A as the least weight.
class RowElimination {
 public:
  RowElimination(const smat& A, double drop_tol, int unit_exponent, Index lfil)
      : L({A.m, A.m}, A.nnz),
        U({A.m, A.m}, A.nnz),
        A_(view(A)),
        drop_tol_(drop_tol),
        least_weight_(std::ldexp(drop_tol, unit_exponent)),
        lfil_(lfil),
        w_(A.m),
        weight_(A.m),
        last_row_(A.m, none) {}

  // False if the row is zero.
  bool factorize_row(Index i) {
    const double row_norm = load(i);
    if (row_norm == 0) return false;
    eliminate(i);
    quick_split(kept_, lfil_);
    store(L);
    const double pivot = w_[i];
    select_upper(i);
    U.add(i, 1 / (pivot != 0 ? pivot : row_norm / A_.length(i) * (drop_tol_ + zero_pivot_share)));
    store(U);
    return true;
  }

  SmatBuilder<double> L, U;

 private:
  // The value in column j of the working row i, which starts as 0.
  double& entry(Index i, Index j) {
    if (last_row_[j] != i) {
      last_row_[j] = i;
      w_[j] = 0;
      if (j < i) lower_.push(j);
      if (j > i) upper_.push_back(j);
    }
    return w_[j];
  }

  // Returns the 1-norm of the row.
  double load(Index i) {
    upper_.clear();
    entry(i, i);
    double norm = 0;
    for (Index k = A_.begin(i); k < A_.end(i); ++k) {
      entry(i, A_.column(k)) += A_.a[k];
      norm += std::abs(A_.a[k]);
    }
    return norm;
  }

  // Leaves the multipliers in kept_, ranked by what they contribute: by the weight of the row that they multiply.
  void eliminate(Index i) {
    const smat& upper = U.matrix();
    kept_.clear();
    while (!lower_.empty()) {
      const Index j = lower_.top();
      lower_.pop();
      const double multiplier = w_[j] * upper.a[upper.ia[j]];
      if (std::abs(multiplier) <= drop_tol_) continue;
      for (Index k = upper.ia[j] + 1; k < upper.ia[j + 1]; ++k) entry(i, upper.ja[k]) -= multiplier * upper.a[k];
      kept_.push_back({j, multiplier, std::abs((least_weight_ + weight_[j]) * multiplier)});
    }
  }

  void select_upper(Index i) {
    const double pivot = std::abs(w_[i]);
    kept_.clear();
    for (const Index j : upper_) {
      if (std::abs(w_[j]) > drop_tol_ * pivot) kept_.push_back({j, w_[j], std::abs(w_[j])});
    }
    quick_split(kept_, lfil_ - 1);
    double sum = pivot;
    for (const Candidate& candidate : kept_) sum += candidate.rank;
    weight_[i] = sum / static_cast<double>(kept_.size() + 2);
  }

  void store(SmatBuilder<double>& factor) const {
    for (const Candidate& candidate : kept_) factor.add(candidate.column, candidate.value);
    factor.end_row();
  }

  SmatView<double> A_;
  double drop_tol_, least_weight_;
  Index lfil_;
  std::vector<double> w_, weight_;
  std::vector<Index> last_row_;  // the last row that had an entry in each column
  std::priority_queue<Index, std::vector<Index>, std::greater<>> lower_;
  std::vector<Index> upper_;
  std::vector<Candidate> kept_;
};

struct Ilut {
  SmatPtr L, U;

  int setup(precon_t& self, smat& stored) {
    TESSOLV_REQUIRE(source, stored.m == stored.n);
    L.reset();
    U.reset();
    if (!accepts_real_only(self, stored)) return 0;
    self.A = &stored;
    log_status("[ILUT init (%e, %d).]", self.dparam[0], self.iparam[0]);
    const Stopwatch watch;
    const GeneralForm A(stored);
    RowElimination elimination(*A, self.dparam[0], unit_exponent(stored), std::max(self.iparam[0], 1));
    for (Index i = 0; i < A->m; ++i) {
      if (!elimination.factorize_row(i)) return log_error("ILUT: row %d is zero.", i), 0;
    }
    L = elimination.L.finish_quietly();
    U = elimination.U.finish_quietly();
    log_status("[ILUT finished.  nnz: %d  (mat: %d).]", saturated(Offset{L->nnz} + U->nnz), A->nnz);
    log_status("ILUT took %f secs.", watch.seconds());
    return 1;
  }

  void apply(vec& x, const vec& b) const {
    TESSOLV_REQUIRE(source, U && has_shape(b, U->m, false));
    const auto minus_products = [y = x.v](double value, const smat& factor, Index begin, Index end) {
      for (Index k = begin; k < end; ++k) value -= factor.a[k] * y[factor.ja[k]];
      return value;
    };
    for (Index i = 0; i < b.n; ++i) x.v[i] = minus_products(b.v[i], *L, L->ia[i], L->ia[i + 1]);
    for (Index i = b.n; i-- > 0;) x.v[i] = minus_products(x.v[i], *U, U->ia[i] + 1, U->ia[i + 1]) * U->a[U->ia[i]];
  }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t ilut_class = {.name = "ILUT",
                             .apply = precon_ilut,
                             .create = precon_ilut_create,
                             .setup = precon_ilut_setup,
                             .free = precon_ilut_free,
                             .dparam = {1e-4},
                             .iparam = {30}};

precon_t* precon_ilut_create() { return create_slot<Ilut>(ilut_class); }
int precon_ilut_setup(precon_t* self, smat* A) { return setup_slot<Ilut>(self, A); }
vec* precon_ilut(vec* x, precon_t* self, const vec* b) { return apply_slot<Ilut>(x, self, b); }
void precon_ilut_free(precon_t* self) { free_slot<Ilut>(self); }

precon_t* precon_ilut_create_param(double drop_tol, int lfil) {
  return create_slot<Ilut>(ilut_class, [&](precon_t& self) {
    self.dparam[0] = drop_tol;
    self.iparam[0] = lfil;
  });
}
