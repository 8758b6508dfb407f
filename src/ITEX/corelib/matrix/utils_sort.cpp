/*
 * Orders the entries of sparse rows, by column through sort_row or by falling magnitude through
 * reorder, and carries the values along with their indices. For magnitudes, reorder builds a
 * separate array of ranks, lets its caller sort or merely partition it, and then permutes the
 * values in place to match. The C entries turn raw pointers, lengths and flags into typed spans
 * and delegate to these functions.
 */
#include "ITEX/corelib/matrix/utils_sort.hpp"

#include <array>
#include <bit>
#include <cstdint>

#include "base/buffer.hpp"
#include "tessolv/itex/sort.h"
#include "tessolv/kernels/sparse_matrix.h"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/utils_sort";

// An entry's place in the order. The bits of a magnitude sort as it does, and put NaN above infinity.
struct Rank {
  std::uint64_t magnitude;
  Index position, index;

  bool operator<(const Rank& other) const {
    // Comparing positions on a tie makes the order total, so the result does not depend on how the
    // unstable std::sort or std::nth_element treats equal magnitudes.
    return magnitude != other.magnitude ? magnitude > other.magnitude : position < other.position;
  }
};

template <class T>
std::uint64_t magnitude_bits(T value) {
  // Both parts are tested because the magnitude of a complex value with one infinite and one NaN
  // part is infinity, which would hide the NaN.
  const bool nan = std::isnan(std::real(value)) || std::isnan(std::imag(value));
  return nan ? std::numeric_limits<std::uint64_t>::max() : std::bit_cast<std::uint64_t>(std::abs(value));
}

// Lets arrange(ranks) order the ranks of the entries, then moves the entries to match.
template <class T, class Arrange>
void reorder(std::span<Index> indices, T* values, Arrange arrange) {
  const auto n = static_cast<Index>(indices.size());
  std::array<Rank, 512> on_stack;
  Buffer<Rank> on_heap;
  // Up to 512 entries the buffer stays empty, and its size of 0 selects the stack array below.
  if (n > std::ssize(on_stack)) on_heap.ensure(n);
  const std::span ranks(on_heap.size() ? on_heap.data() : on_stack.data(), n);

  // Each rank holds a copy of its index, so the loop below can overwrite `indices` directly; only
  // the values need cycles.
  for (Index k = 0; k < n; ++k) ranks[k] = {magnitude_bits(values[k]), k, indices[k]};
  arrange(ranks);
  for (Index k = 0; k < n; ++k) {
    indices[k] = ranks[k].index;
    // The values follow cycle by cycle; a place that is filled names itself as its source.
    Index place = k;
    // With source positions 2, 0, 1 and values a, b, c, the first swap gives c, b, a and the
    // second c, a, b. Place 1 then names k = 0 as its source, which ends the cycle. Later k find
    // their places filled and swap nothing.
    while (ranks[place].position != k && ranks[place].position != place) {
      const Index from = std::exchange(ranks[place].position, place);
      std::swap(values[place], values[from]);
      place = from;
    }
    ranks[place].position = place;
  }
}

}  // namespace

void sort_row(smat& A, Index row, bool with_values) {
  with_scalar(A.is_complex, [&]<class T>(T) {
    // A null pointer sorts the columns alone, as for a matrix without values. The offset counts
    // whole values of type T, so it holds for complex entries too.
    T* const row_values = with_values && A.a ? values<T>(A).data() + A.ia[row] : nullptr;
    sort_row({A.ja + A.ia[row], A.ja + A.ia[row + 1]}, row_values);
  });
}

void sort_rows(smat& A) {
  for (Index i = 0; i < A.m; ++i) sort_row(A, i);
}

template <class T>
void sort_by_magnitude(std::span<Index> indices, T* values) {
  reorder(indices, values, [](std::span<Rank> ranks) { std::sort(ranks.begin(), ranks.end()); });
}

template <class T>
void select_largest(std::span<Index> indices, T* values, Index count) {
  // For these counts the front would hold nothing or the whole row, so there is nothing to
  // separate.
  if (count <= 0 || count >= std::ssize(indices)) return;
  reorder(indices, values,
          [=](std::span<Rank> ranks) { std::nth_element(ranks.begin(), ranks.begin() + count, ranks.end()); });
}

// The template bodies are visible only in this source file, so other callers can link just the
// types instantiated here.
template void sort_by_magnitude(std::span<Index>, double*);
template void sort_by_magnitude(std::span<Index>, Complex*);
template void select_largest(std::span<Index>, double*, Index);
template void select_largest(std::span<Index>, Complex*, Index);

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

void sort_row_qs(smat* A, int row, int move_values) {
  or_abort([&] { sort_row(*A, row, move_values); });
}

void sort_row_insert(smat* A, int row, int move_values) { sort_row_qs(A, row, move_values); }

void ITEXTSLV_qsrec_row(int* ja, double* a, int length, int move_values) {
  // A negative length is clamped to an empty row, since a span would take it as a huge size.
  or_abort([&] { sort_row(std::span(ja, std::max(length, 0)), move_values ? a : nullptr); });
}

void ITEXTSLV_sort_row_qs(AUXLTSLV_smat* A, int row, int move_values) {
  const Index first = A->ia[row];
  ITEXTSLV_qsrec_row(A->ja + first, A->a ? A->a + first : nullptr, A->ia[row + 1] - first, move_values);
}

void ITEXTSLV_sort_row_insert(AUXLTSLV_smat* A, int row, int move_values) { ITEXTSLV_sort_row_qs(A, row, move_values); }

void sort_int_array(int* x, int n) { std::sort(x, x + std::max(n, 0)); }
void qsort_int(int* x, int n) { sort_int_array(x, n); }

void split_factor_row_by_abs_value(int* ind, double* val, int n, int k, int is_complex) {
  constexpr int longest_sorted_whole = 15;
  // A full sort also puts the k largest first, so short rows take that route and come out
  // completely ordered.
  if (n <= longest_sorted_whole) return sort_factor_row_by_abs_value(ind, val, n, k, is_complex);
  or_abort([&] {
    with_scalar(is_complex, [&]<class T>(T) { select_largest(std::span(ind, n), reinterpret_cast<T*>(val), k); });
  });
}

void sort_factor_row_by_abs_value(int* ind, double* val, int n, int, int is_complex) {
  // This return also keeps a negative n from becoming a span length.
  if (n < 2) return;
  or_abort([&] {
    with_scalar(is_complex, [&]<class T>(T) { sort_by_magnitude(std::span(ind, n), reinterpret_cast<T*>(val)); });
  });
}

void qsort_real() { abort_on_broken_contract("implemented", source, __LINE__, __func__); }
void sort_row_bubble() { abort_on_broken_contract("implemented", source, __LINE__, __func__); }
