// Work on the values of a sparse matrix: dropping, scalings, magnitudes, counts and the residual.
#include "ITEX/corelib/matrix/smat_filter.hpp"

#include <vector>

#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/matrix/smat_check.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "sparse/bitvec.hpp"
#include "tessolv/itex/smat_filter.h"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat_utils";

template <class Keep>
void drop_unless(smat& A, Keep&& keep) {
  keep_if(A, keep);
  // keep_if has already set nnz to the number of entries kept, so this trims the arrays to fit.
  resize_entries(A, A.nnz);
}

// What is compared with tolerance·|a_ii|·|a_jj|. A complex value is not squared.
double strength(double value) { return value * value; }
double strength(Complex value) { return std::abs(value); }

// Drops the weak entries. compensate(gain, i, j, value) adds to gain what each of them leaves to the diagonal.
template <class T, class Compensate>
void drop_weak_entries(smat& A, double tolerance, Compensate&& compensate) {
  // Sized for both row and column indices. An index without a stored diagonal keeps magnitude 0,
  // which makes the bound below 0, so its finite entries all stay.
  std::vector<double> diagonal(std::max(A.m, A.n));
  std::vector<T> gain(diagonal.size());
  for (Index i = 0; i < A.m; ++i) diagonal[i] = diagonal_magnitude(A, i);
  drop_unless(A, [&, a = values<T>(A)](Index i, Index j, Index k) {
    // With tolerance 0.01 and diagonals 4 and 1 the bound is 0.04: a real 0.3 stays (0.09), a real
    // 0.1 goes (0.01), but a complex value of modulus 0.1 stays.
    if (i == j || strength(a[k]) >= tolerance * diagonal[i] * diagonal[j]) return true;
    compensate(gain, i, j, a[k]);
    return false;
  });
  for (Index i = 0; i < A.m; ++i) {
    // The gains are added only after the pass, so that every comparison uses the original
    // diagonal. Dropping entries has shifted positions, hence the new search for each diagonal.
    if (const Index k = find_entry(pattern(A), i, i); k != none) values<T>(A)[k] += gain[i];
  }
}

// The real matrix of f(|a_ij|) over the entries that are not zero.
template <class Function>
SmatPtr map_magnitudes(const smat& A, Function f) {
  const PatternView a = pattern(A);
  SmatBuilder<> result({A.m, A.n, A.sym != 0}, A.nnz);
  for (Index i = 0; i < A.m; ++i, result.end_row()) {
    for (Index k = a.begin(i); k < a.end(i); ++k) {
      // Skipping zeros keeps log(0) out of log_magnitudes. The test is on the magnitude, not on
      // f's result, so an entry of magnitude 1 is still added with logarithm 0.
      if (const double size = magnitude(A, k); size != 0) result.add(a.column(k), f(size));
    }
  }
  return result.finish();
}

// Works in place and returns the same vector, passing on a null from the routine that made it. An
// entry 4 becomes 0.5, 0 becomes infinity and a negative one NaN.
vec* reciprocal_roots(vec* d) {
  if (!d) return nullptr;
  for (double& value : values(*d)) value = 1 / std::sqrt(value);
  return d;
}

int count_dominant(const smat& A, bool by_columns) {
  TESSOLV_REQUIRE(source, !A.is_complex);
  struct Line {
    double diagonal = 0, others = 0;
  };
  std::vector<Line> lines(by_columns ? A.n : A.m);
  for_each_stored(A, [&](Index i, Index j, Index k) {
    Line& line = lines[by_columns ? j : i];
    if (i == j) line.diagonal = std::abs(A.a[k]);
    if (i != j) line.others += std::abs(A.a[k]);
  });
  // Equality counts as dominant: a diagonal of 3 beside -1 and 2 gives 3 >= 3. A line with no
  // entries counts too, as 0 >= 0.
  return static_cast<int>(std::ranges::count_if(lines, [](Line line) { return line.diagonal >= line.others; }));
}

}  // namespace

// Without a_ij, (A·t)_i lacks a_ij·t_j, which a_ij·t_j/t_i on the diagonal gives back; likewise for row j.
void sparsify_compensated(smat& A, double tolerance, const vec& target) {
  // One stored entry stands for a_ij and a_ji, which is why each drop below corrects two
  // diagonals.
  require(source, "A->sym", A.sym);
  TESSOLV_REQUIRE(source, has_shape(target, A.m, A.is_complex));
  with_scalar(A.is_complex, [&]<class T>(T) {
    drop_weak_entries<T>(A, tolerance, [t = values<T>(target)](std::vector<T>& gain, Index i, Index j, T value) {
      require(source, "IM(&compens_target->v[ 2*i ]) != 0", !is_complex<T> || t[i] != 0.0);
      require(source, "IM(fact) != 0", !is_complex<T> || t[j] != 0.0);
      // For t_i = 1, t_j = 2 and a dropped 0.1, the ratio is 2: a_ii gains 0.2 and a_jj gains
      // 0.05. Row i regains 0.2·1 = 0.1·2, and row j regains 0.05·2 = 0.1·1.
      const T ratio = divide(t[j], t[i]);
      gain[i] += value * ratio;
      gain[j] += divide(value, ratio);
    });
  });
}

void sparsify_by_diagonal(smat& A, double tolerance, bool compensate) {
  TESSOLV_REQUIRE(source, !A.is_complex);
  drop_weak_entries<double>(A, tolerance, [&](std::vector<double>& gain, Index i, Index j, double value) {
    // Moving the value itself to the diagonal preserves the row sum. For a symmetric matrix the
    // unstored mirror entry goes as well, so row j is corrected too. Without compensation the
    // gains stay 0.
    if (compensate) gain[i] += value;
    if (compensate && A.sym) gain[j] += value;
  });
}

void filter(smat& A, double threshold, Offset left_out) {
  log_debug(source, "Filtering values <= %.2e from matrix...", threshold);
  // Must be taken before the drop changes nnz. If 20 entries were left out earlier and 60 of the
  // 80 stored ones survive, the report says 60 of 100, or 60%.
  const Offset before = A.nnz + left_out;
  // Diagonal entries stay whatever their size. Elsewhere a magnitude equal to the threshold is
  // dropped, so a threshold of 0 removes stored zeros.
  drop_unless(A, [&](Index i, Index j, Index k) { return i == j || magnitude(A, k) > threshold; });
  const double percent = before == 0 ? 100.0 : 100.0 * A.nnz / before;
  log_status("Matrix has %d from %lld non-zero values left (%5.1f%%).", A.nnz, static_cast<long long>(before), percent);
}

SmatPtr with_diagonal_leading_block(const smat& A, Index trailing) {
  const Index leading = A.m - trailing;
  SmatPtr B = copy_of(A);
  // With A.m = 5 and trailing = 2, entry (0, 1) goes, while (0, 3) and (4, 1) stay because one
  // index lies in the trailing part.
  drop_unless(*B, [&](Index i, Index j, Index) { return i == j || i >= leading || j >= leading; });
  log_status("Matrix has %d non-zero values left.", B->nnz);
  return B;
}

SmatPtr condensed_by_blocks(const smat& A, Index block_size) {
  TESSOLV_REQUIRE(source, !A.is_complex);
  TESSOLV_REQUIRE(source, block_size > 0 && A.m % block_size == 0);
  require(source, "A->n % block_size == 0", A.n % block_size == 0);
  log_debug(source, "Condensing matrix...");
  const auto a = view(A);
  SmatBuilder<> result({A.m / block_size, A.n / block_size, A.sym != 0}, A.nnz / block_size);
  std::vector<double> largest(A.n / block_size);  // zero between block rows
  std::vector<Index> blocks;
  for (Index first = 0; first < A.m; first += block_size, result.end_row()) {
    blocks.clear();
    // Consecutive rows are adjacent in the arrays, so one range covers the whole block row.
    for (Index k = a.begin(first); k < a.begin(first + block_size); ++k) {
      const Index block = a.column(k) / block_size;
      // Keeps the signed value of largest magnitude, the later one on a tie: 3 followed by -3
      // leaves -3. Zeros must be skipped, since a 0 in `largest` marks a block not yet seen and
      // the block could be listed twice.
      if (a.a[k] == 0 || std::abs(a.a[k]) < std::abs(largest[block])) continue;
      if (std::exchange(largest[block], a.a[k]) == 0) blocks.push_back(block);
    }
    std::ranges::sort(blocks);
    // Restores the zeros that the next block row relies on, touching only the blocks in use rather
    // than the whole array.
    for (const Index block : blocks) result.add(block, std::exchange(largest[block], 0));
  }
  return result.finish();
}

SmatPtr magnitudes(const smat& A) {
  return map_magnitudes(A, [](double size) { return size; });
}

SmatPtr log_magnitudes(const smat& A) {
  return map_magnitudes(A, [](double size) { return std::log(size); });
}

SmatPtr full_log_magnitudes(const smat& A) { return log_magnitudes(*full_copy(A, true)); }

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

void smat_sparsify_compens_sym(smat* A, double tol, const vec* target) {
  or_abort([&] { sparsify_compensated(*A, tol, *target); });
}

void smat_filter(smat* A, double thresh) {
  or_abort([&] { filter(*A, thresh); });
}

void smat_sparsify_thresh_diag(smat* A, double tol, int compensate) {
  or_abort([&] { sparsify_by_diagonal(*A, tol, compensate != 0); });
}

smat* smat_diagonalize_11(const smat* A, int nc) {
  return hand_over([&] { return with_diagonal_leading_block(*A, nc); });
}

// Scaling rows and columns by the result turns each positive diagonal entry into 1: for a_ii = 4
// the factor is 0.5, and 0.5·4·0.5 = 1. No absolute value is taken.
vec* smat_get_diag_scaling(const smat* mat) {
  TESSOLV_REQUIRE(source, mat->m == mat->n);
  TESSOLV_REQUIRE(source, !mat->is_complex);
  log_debug(source, "Get diagonal^(-1/2) scaling ...");
  return reciprocal_roots(smat_get_diag(mat));
}

vec* smat_get_inf_norm_scaling(const smat* mat) {
  TESSOLV_REQUIRE(source, mat->m == mat->n);
  log_debug(source, "Get matrix scaling according to infinity-norm ...");
  // smat_row_inf_norms itself requires a real matrix, so that condition is not tested here.
  return reciprocal_roots(smat_row_inf_norms(mat));
}

smat* smat_copy_abs(const smat* A) {
  return hand_over([&] { return magnitudes(*A); });
}

smat* smat_copy_log(const smat* A) {
  return hand_over([&] { return log_magnitudes(*A); });
}

smat* smat_copy_log_to_full(const smat* A) {
  return hand_over([&] { return full_log_magnitudes(*A); });
}

smat* smat_block_condense_max(const smat* A, int block_size) {
  return hand_over([&] { return condensed_by_blocks(*A, block_size); });
}

int smat_get_num_diag_dominant_rows(const smat* A) {
  return or_abort([&] { return count_dominant(*A, false); });
}

int smat_get_num_diag_dominant_cols(const smat* A) {
  return or_abort([&] { return count_dominant(*A, true); });
}

double smat_maxval(const smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  // Compares magnitudes, so values -7 and 3 give 7.
  return max_magnitude(values(*A));
}

bitvec* smat_get_precious_rows(const smat* A, int maxnnz, double thresh) {
  return hand_over([&] {
    const PermPtr lower_lengths = row_counts(*A, Region::lower);
    auto precious = new_bitvec(A->m);
    int count = 0;
    for (Index i = 0; i < A->m; ++i) {
      const Index diagonal = find_entry(pattern(*A), i, i);
      require(source, "A->ja[j] == i", diagonal != none);
      // The lower length includes the diagonal, so maxnnz = 1 admits only rows with nothing to its
      // left. Written as a negation, the test also passes over a NaN diagonal.
      if (!(magnitude(*A, diagonal) <= thresh && lower_lengths->p[i] <= maxnnz)) continue;
      set_bit(*precious, i);
      ++count;
    }
    log_status("Number of potentially precious rows:  %d", count);
    return precious;
  });
}

vec* smat_calc_residual(vec* r, const smat* A, const vec* x, const vec* b) {
  // The null checks must precede the size checks, which dereference these pointers.
  TESSOLV_REQUIRE(source, A != NULL);
  TESSOLV_REQUIRE(source, x != NULL);
  TESSOLV_REQUIRE(source, b != NULL);
  TESSOLV_REQUIRE(source, A->m == x->n);
  TESSOLV_REQUIRE(source, A->m == b->n);
  return linop_calc_residual(r, &A->linop, x, b);
}
