// The record `smat` from the inside: its owner, a typed view of it, and a builder.
//
// A view takes its index base from ia[0]. Whatever reads a `const smat&` through a view therefore also serves a
// caller's one-based matrix, wrapped by borrow_smat, without writing to it. Every matrix that is made counts from 0.
#pragma once

#include <algorithm>
#include <span>

#include "ITEX/corelib/matrix/linop.hpp"
#include "sparse/structure.hpp"
#include "tessolv/itex/smat.h"

namespace tessolv::itex {

using SmatPtr = Owned<smat, ReleaseWith<smat_free>>;

// All that describes a matrix but its entries.
struct Shape {
  Index rows = 0, columns = 0;
  bool symmetric = false;
  bool complex = false;
  bool valued = true;  // false: a structure without values
};

inline Shape shape_of(const smat& A) { return {A.m, A.n, A.sym != 0, A.is_complex != 0, A.a || !A.ja}; }
// Whether the stored entries have their values; a matrix without entries needs none.
inline bool has_values(const smat& A) { return A.a || A.nnz == 0; }
inline Sources sources_for(Shape shape) { return shape.valued ? Sources::keep : Sources::drop; }

// ia is zero; ja and a have room for nnz = `entries` and are not initialised.
SmatPtr make_smat(Shape shape, Offset entries);
// A record over arrays that count from ia[0], which is 0 or 1. They must not be written through it.
Wrapper<smat> borrow_smat(Shape shape, const Index* ia, const Index* ja, const double* a);
SmatPtr copy_of(const smat& A);
SmatPtr structure_of(const smat& A);  // real, without values
// The matrix with the given entries of A, and their dimensions. They need their sources if `shape` has values.
SmatPtr rearranged(const smat& A, const Rearranged& entries, Shape shape);

// Sets m and n in the record and in its operator header.
void set_dimensions(smat& A, Index rows, Index columns);
// Sets nnz and resizes ja and a to it. For 0 it warns and keeps the arrays.
void resize_entries(smat& A, Offset entries);
// A takes the dimensions, kind and arrays of `other`, and keeps its address.
void replace(smat& A, SmatPtr other) noexcept;

template <class T>
struct SmatView : CsrView<T> {
  bool symmetric = false;

  // 0 in a structure without values.
  T value(Index k) const { return this->a ? this->a[k] : T{}; }
};

inline PatternView pattern(const smat& A) { return {A.m, A.n, A.ia, A.ja, A.ia[0]}; }

template <class T = double>
SmatView<T> view(const smat& A) {
  return {{pattern(A), reinterpret_cast<const T*>(A.a)}, A.sym != 0};
}

// The nnz values of A; none in a structure.
template <class T = double>
std::span<T> values(smat& A) {
  return {reinterpret_cast<T*>(A.a), static_cast<std::size_t>(A.a ? A.nnz : 0)};
}
template <class T = double>
std::span<const T> values(const smat& A) {
  return values<T>(const_cast<smat&>(A));
}

// Calls visit(i, j, k) for every stored entry (i, j), where k is its position.
template <class Visit>
void for_each_stored(const smat& A, Visit&& visit) {
  for_each_entry(pattern(A), visit);
}

// The same for every entry of the full matrix: symmetric storage adds the mirror images.
template <class Visit>
void for_each_in_full(const smat& A, Visit&& visit) {
  for_each_stored(A, [&, mirrored = A.sym != 0](Index i, Index j, Index k) {
    visit(i, j, k);
    if (mirrored && i != j) visit(j, i, k);
  });
}

// Keeps the entries for which keep(i, j, k) holds, and sets nnz; the arrays keep their room. When keep is asked about
// position k, that entry and all later ones are still in their old places.
template <class Keep>
void keep_if(smat& A, Keep&& keep) {
  const Offset width = A.a ? doubles_in(1, A.is_complex) : 0;
  Index kept = 0;
  for (Index i = 0, k = 0; i < A.m; ++i) {
    for (; k < A.ia[i + 1]; ++k) {
      if (!keep(i, A.ja[k], k)) continue;
      for (Offset part = 0; part < width; ++part) A.a[kept * width + part] = A.a[k * width + part];
      A.ja[kept++] = A.ja[k];
    }
    A.ia[i + 1] = kept;
  }
  A.nnz = kept;
}

// Builds a matrix of values T row by row, growing as needed. Rows that are never ended are empty.
template <class T = double>
class SmatBuilder {
 public:
  SmatBuilder(Shape shape, Offset expected_entries) {
    shape.complex = is_complex<T>;
    matrix_ = make_smat(shape, std::clamp<Offset>(expected_entries, 1, most_entries));
  }

  void add(Index column, T value = {}) {
    if (entries_ == matrix_->nnz) grow();
    matrix_->ja[entries_] = column;
    if (matrix_->a) values<T>(*matrix_)[entries_] = value;
    ++entries_;
  }
  void end_row() { matrix_->ia[++rows_] = entries_; }

  Index rows() const { return rows_; }
  Index entries() const { return entries_; }
  // The matrix so far, of which the rows ended and the entries added may be read and changed. Its arrays move on add.
  smat& matrix() { return *matrix_; }

  // Trims the arrays, which for an empty matrix warns as resize_entries does.
  SmatPtr finish() {
    while (rows_ < matrix_->m) end_row();
    resize_entries(*matrix_, entries_);
    return std::move(matrix_);
  }
  SmatPtr finish_quietly() {
    const ScopedLogLevel quiet(silent_level);
    return finish();
  }

 private:
  static constexpr Offset most_entries = std::numeric_limits<Index>::max();

  void grow() {
    const Offset needed = Offset{entries_} + 1;
    resize_entries(*matrix_, std::max(needed, std::min(2 * needed, most_entries)));
  }

  SmatPtr matrix_;  // its nnz is the room
  Index rows_ = 0, entries_ = 0;
};

}  // namespace tessolv::itex
