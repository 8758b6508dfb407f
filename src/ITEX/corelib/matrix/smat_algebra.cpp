// Products, sums, transposes and comparisons of sparse matrices.
#include "ITEX/corelib/matrix/smat_algebra.hpp"

#include <optional>
#include <vector>

#include "ITEX/corelib/matrix/smat_utils.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat";
// An absolute bound: neighbouring doubles near 1 differ by about 1e-16, so there only identical
// values pass, while tiny values may differ.
constexpr double equality_tolerance = 1e-32;

bool same_dimensions(const smat& A, const smat& B) { return A.m == B.m && A.n == B.n; }

// Row i of the product is Σₖ aᵢₖ·(row k of B), summed in a dense row.
template <class T>
SmatPtr multiply_matrices(SmatView<T> A, SmatView<T> B) {
  // The sum of both counts is a first guess at the room, not a bound on the result.
  SmatBuilder<T> result({A.rows, B.columns}, Offset{A.entries()} + B.entries());
  std::vector<T> sums(B.columns);
  // last_row[j] == i means that sums[j] belongs to row i, so the dense row need not be cleared
  // between rows.
  std::vector<Index> last_row(B.columns, none), columns;
  for (Index i = 0; i < A.rows; ++i, result.end_row()) {
    for (Index ka = A.begin(i); ka < A.end(i); ++ka) {
      const Index k = A.column(ka);
      const T weight = A.a[ka];
      for (Index kb = B.begin(k), end = B.end(k); kb < end; ++kb) {
        const Index j = B.column(kb);
        // Tests and marks the column in one step. If row 0 left 5 in sums[j], the first term 3 of
        // row 1 overwrites it, and a second term 4 is added to give 7.
        if (std::exchange(last_row[j], i) == i) {
          sums[j] += weight * B.a[kb];
        } else {
          sums[j] = weight * B.a[kb];
          columns.push_back(j);
        }
      }
    }
    // Columns were collected in the order they were met, but merge_rows needs ascending rows. Sums
    // that cancel to 0 are still stored.
    std::ranges::sort(columns);
    for (const Index j : columns) result.add(j, sums[j]);
    columns.clear();
  }
  return result.finish();
}

// A + sign·B on the stored entries.
SmatPtr merged(const smat& A, double sign, const smat& B) {
  TESSOLV_REQUIRE(source, same_dimensions(A, B) && A.is_complex == B.is_complex);
  return with_scalar(A.is_complex, [&]<class T>(T) {
    const auto a = view<T>(A), b = view<T>(B);
    SmatBuilder<T> result({A.m, A.n, A.sym && B.sym}, Offset{A.nnz} + B.nnz);
    for (Index i = 0; i < A.m; ++i, result.end_row()) {
      merge_rows(a, b, i, [&](Index j, Index ka, Index kb) {
        // With sign -1, a pair 2 and 5 gives -3, and a 5 found only in B gives -5. Each position
        // that either matrix stores is stored in the result, even if its value is 0.
        result.add(j, kb == none ? a.a[ka] : ka == none ? sign * b.a[kb] : a.a[ka] + sign * b.a[kb]);
      });
    }
    return result.finish();
  });
}

// Whether agree(a, b) holds at every position that either matrix stores. An entry that is not stored has no value.
template <class Agree>
bool all_agree(const smat& A, const smat& B, Agree agree) {
  if (!same_dimensions(A, B)) return false;
  // Symmetric storage omits the mirror images, so positions can be compared only after the
  // symmetric matrix is expanded. The expansion works on a copy, and the order of the arguments is
  // kept for `agree`.
  if (A.sym != B.sym) {
    const SmatPtr full = copy_of(A.sym ? A : B);
    expand_to_full(*full);
    return all_agree(A.sym ? *full : A, B.sym ? *full : B, agree);
  }
  // An entry stored in a structure without values yields 0, which `agree` can still tell from an
  // absent entry.
  const auto value = [](const smat& S, Index k) { return k == none ? std::nullopt : std::optional(view(S).value(k)); };
  bool all = true;
  for (Index i = 0; all && i < A.m; ++i) {
    merge_rows(pattern(A), pattern(B), i, [&](Index, Index ka, Index kb) { all &= agree(value(A, ka), value(B, kb)); });
  }
  return all;
}

}  // namespace

SmatPtr product(const smat& A, const smat& B) {
  // The row walk sees stored entries only and would miss the mirror images of a symmetric factor.
  TESSOLV_REQUIRE(source, !A.sym && !B.sym);
  TESSOLV_REQUIRE(source, A.n == B.m && A.is_complex == B.is_complex);
  return with_scalar(A.is_complex, [&]<class T>(T) { return multiply_matrices(view<T>(A), view<T>(B)); });
}

SmatPtr sum(const smat& A, const smat& B) { return merged(A, 1, B); }

SmatPtr difference(const smat& A, const smat& B) {
  // merged works on stored entries, so symmetric operands are expanded first. A general operand is
  // used directly, and null stands for that case.
  const SmatPtr full_a = A.sym ? full_copy(A) : nullptr;
  const SmatPtr full_b = B.sym ? full_copy(B) : nullptr;
  return merged(full_a ? *full_a : A, -1, full_b ? *full_b : B);
}

SmatPtr transposed(const smat& A) {
  if (A.sym) return copy_of(A);
  Shape shape = shape_of(A);
  // A complex matrix without values becomes a real structure.
  shape.complex &= shape.valued;
  return rearranged(A, transposed(pattern(A), sources_for(shape)), shape);
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

smat* smat_matmul(const smat* A, const smat* B) {
  TESSOLV_REQUIRE(source, A && B);
  return hand_over([&] { return product(*A, *B); });
}

smat* smat_matmul3(const smat* A, const smat* B, const smat* D) {
  TESSOLV_REQUIRE(source, A && B && D);
  // B·D is formed first, and the temporary lives until the outer product is done.
  return hand_over([&] { return product(*A, *product(*B, *D)); });
}

smat* smat_matmul3_ABCt(const smat* A, const smat* B, const smat* D) {
  TESSOLV_REQUIRE(source, A && B && D);
  return hand_over([&] { return product(*A, *product(*B, *transposed(*D))); });
}

smat* smat_add(const smat* A, const smat* B) {
  TESSOLV_REQUIRE(source, !A->is_complex && !B->is_complex);
  return hand_over([&] { return sum(*A, *B); });
}

smat* smat_sub(const smat* A, const smat* B) {
  return hand_over([&] { return difference(*A, *B); });
}

smat* smat_copy_trans(const smat* A) {
  return hand_over([&] { return transposed(*A); });
}

void smat_trans(smat* A) {
  // A symmetric matrix is its own transpose and stays untouched. Otherwise the record keeps its
  // address but gets new arrays.
  if (!A->sym) or_abort([&] { replace(*A, transposed(*A)); });
}

int smat_equal(const smat* A, const smat* B) {
  TESSOLV_REQUIRE(source, !A->is_complex && !B->is_complex);
  // An absent entry counts as 0, so it equals a stored 0. A NaN fails the comparison, even against
  // itself.
  const auto close = [](auto a, auto b) { return std::abs(a.value_or(0) - b.value_or(0)) <= equality_tolerance; };
  return or_abort([&] { return all_agree(*A, *B, close); });
}

int smat_equal_structure(const smat* A, const smat* B) {
  const ScopedLogLevel quiet(silent_level);
  // Both matrices must store the position, so here a stored 0 differs from an absent entry.
  return or_abort([&] { return all_agree(*A, *B, [](auto a, auto b) { return a && b; }); });
}
