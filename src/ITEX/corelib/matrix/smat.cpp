// Making, wrapping, copying and releasing sparse matrices.
#include "ITEX/corelib/matrix/smat.hpp"

#include <utility>

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat";

Shape shape_of_type(Index m, Index n, int type) {
  TESSOLV_REQUIRE(source, type >= SMAT_GENERAL && type <= SMAT_COMPLEX_SYMMETRIC);
  // The comparison relies on the numeric order of the types, with the complex ones after the real
  // ones.
  return {m, n, type == SMAT_SYMMETRIC || type == SMAT_COMPLEX_SYMMETRIC, type >= SMAT_COMPLEX_GENERAL};
}

int complex_type(int sym) { return sym ? SMAT_COMPLEX_SYMMETRIC : SMAT_COMPLEX_GENERAL; }

// A record without arrays.
smat* new_record(Shape shape) {
  smat* A = allocate_zeroed<smat>();
  A->sym = shape.symmetric;
  A->is_complex = shape.complex;
  // The header's data pointer leads back to the record itself. Whoever copies a header must point
  // it at the new record, as copy_pattern and replace do.
  A->linop = {ITEX_LINOP_MAGIC, 0, 0, A, "new_mat", smat_gemv, smat_gemv_trans};
  set_dimensions(*A, shape.rows, shape.columns);
  return A;
}

SmatPtr make_without_entries(Shape shape) {
  SmatPtr A(new_record(shape));
  // Zeroed row starts make every row empty. Widening before adding 1 keeps the largest row count
  // from overflowing.
  A->ia = allocate_zeroed<Index>(Offset{checked_count(shape.rows)} + 1);
  return A;
}

// A's pattern and operator header, with room for the values that `shape` asks for.
SmatPtr copy_pattern(const smat& A, Shape shape) {
  SmatPtr copy = make_smat(shape, A.nnz);
  // Subtracting ia[0] makes the copy count from 0 whatever A's base is: row starts 1, 3, 4 become
  // 0, 2, 3.
  const auto from_zero = [base = A.ia[0]](Index index) { return index - base; };
  std::transform(A.ia, A.ia + A.m + 1, copy->ia, from_zero);
  std::transform(A.ja, A.ja + A.nnz, copy->ja, from_zero);
  copy->linop = A.linop;
  // The copied header still names A as its data.
  copy->linop.data = copy.get();
  return copy;
}

void shift_indices(smat& A, Index by) {
  // Columns and row starts must move together, because a view takes the base of both from ia[0].
  for (Index& column : std::span(A.ja, pattern(A).entries())) column += by;
  for (Index& start : std::span(A.ia, A.m + 1)) start += by;
}

}  // namespace

SmatPtr make_smat(Shape shape, Offset entries) {
  SmatPtr A = make_without_entries(shape);
  A->nnz = checked_count(entries);
  A->ja = allocate<Index>(entries);
  // A structure keeps a null `a`, which is how has_values and the views recognise it.
  if (shape.valued) A->a = allocate<double>(doubles_in(entries, shape.complex));
  return A;
}

Wrapper<smat> borrow_smat(Shape shape, const Index* ia, const Index* ja, const double* a) {
  Wrapper<smat> A(new_record(shape));
  A->ia = const_cast<Index*>(ia);
  A->ja = const_cast<Index*>(ja);
  A->a = const_cast<double*>(a);
  // The count is read from ia, so the row starts must be complete before this call.
  A->nnz = pattern(*A).entries();
  return A;
}

SmatPtr copy_of(const smat& A) {
  SmatPtr copy = copy_pattern(A, shape_of(A));
  if (A.a) std::copy_n(A.a, doubles_in(A.nnz, A.is_complex), copy->a);
  return copy;
}

SmatPtr structure_of(const smat& A) { return copy_pattern(A, {A.m, A.n, A.sym != 0, false, false}); }

SmatPtr rearranged(const smat& A, const Rearranged& entries, Shape shape) {
  // Only the kind is taken from the caller's shape; its dimensions give way to those of the
  // entries.
  shape.rows = entries.rows();
  shape.columns = entries.columns;
  SmatPtr B = make_smat(shape, entries.entries());
  std::ranges::copy(entries.ia, B->ia);
  std::ranges::copy(entries.ja, B->ja);
  if (B->a) with_scalar(A.is_complex, [&]<class T>(T) { entries.gather(view<T>(A).a, values<T>(*B).data()); });
  return B;
}

void set_dimensions(smat& A, Index rows, Index columns) {
  A.m = A.linop.m = rows;
  A.n = A.linop.n = columns;
}

void resize_entries(smat& A, Offset entries) {
  const Index nnz = checked_count(entries);
  if (nnz == 0) {
    log_warning("Try to allocate matrix with nnz == 0.");
  } else {
    try {
      if (A.a) reallocate(A.a, doubles_in(nnz, A.is_complex));
      reallocate(A.ja, nnz);
    } catch (const std::bad_alloc&) {
      if (nnz > A.nnz) throw;  // an array that would not shrink is still long enough
    }
  }
  // Set last, so that when growth throws, nnz still has the old count.
  A.nnz = nnz;
}

void replace(smat& A, SmatPtr other) noexcept {
  // The arrays are swapped but the other fields copied, so `other` leaves with A's old arrays and
  // releases them when it is destroyed. Pointers to the record A stay valid, while pointers to its
  // former arrays do not.
  std::swap(A.ia, other->ia);
  std::swap(A.ja, other->ja);
  std::swap(A.a, other->a);
  A.nnz = other->nnz;
  A.sym = other->sym;
  A.is_complex = other->is_complex;
  set_dimensions(A, other->m, other->n);
  A.linop.data = &A;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

smat* smat_new(int m, int n, int type) {
  return hand_over([&] { return make_without_entries(shape_of_type(m, n, type)); });
}

smat* smat_new_cpx(int m, int n, int sym) { return smat_new(m, n, complex_type(sym)); }

smat* smat_new_nnz(int m, int n, int nnz, int type) {
  return hand_over([&] { return make_smat(shape_of_type(m, n, type), nnz); });
}

smat* smat_new_nnz_struct(int m, int n, int nnz, int type) {
  Shape shape = shape_of_type(m, n, type);
  shape.valued = false;
  return hand_over([&] { return make_smat(shape, nnz); });
}

void smat_free(smat* A) {
  if (!A) return log_warning("Trying to free NULL matrix.");
  std::free(A->ia);
  std::free(A->ja);
  std::free(A->a);
  std::free(A);
}

int smat_realloc(smat* A, int nnz) {
  return report_resize([&] { resize_entries(*A, nnz); });
}

// The arrays are taken over without a copy: smat_free later passes them to std::free, so they must
// come from malloc or its relatives. One-based arrays are shifted to base 0 in place, so the
// caller sees them change.
smat* smat_new_from(int m, int n, int* ia, int* ja, double* a, int type, int base_index) {
  TESSOLV_REQUIRE(source, base_index == 0 || base_index == 1);
  TESSOLV_REQUIRE(source, ia != NULL);
  // ja may be null only if the row starts say that there are no entries.
  TESSOLV_REQUIRE(source, ja != NULL || ia[m] == base_index);
  smat* A = hand_over([&] { return borrow_smat(shape_of_type(m, n, type), ia, ja, a); });
  if (!A) return nullptr;
  // smat_to_c_indexing checks nnz against ia[m] - 1, so nnz must be right before it is called. Row
  // starts 1, 3, 4 give 3 entries.
  A->nnz = ia[m] - base_index;
  if (base_index == 1) smat_to_c_indexing(A);
  return A;
}

smat* smat_new_from_cpx(int m, int n, int* ia, int* ja, double* a, int sym, int base_index) {
  return smat_new_from(m, n, ia, ja, a, complex_type(sym), base_index);
}

void smat_to_fortran_indexing(smat* A) {
  // A matrix that already counts from 1 is refused, so the shift cannot be applied twice.
  TESSOLV_REQUIRE(source, A->ia[0] == 0);
  TESSOLV_REQUIRE(source, A->nnz == A->ia[A->m]);
  shift_indices(*A, 1);
}

void smat_to_c_indexing(smat* A) {
  TESSOLV_REQUIRE(source, A->ia[0] == 1);
  TESSOLV_REQUIRE(source, A->nnz == A->ia[A->m] - 1);
  shift_indices(*A, -1);
}

smat* smat_copy(const smat* A) {
  return hand_over([&] { return copy_of(*A); });
}

smat* smat_copy_structure(const smat* A) {
  return hand_over([&] { return structure_of(*A); });
}

smat* smat_complex_to_real(const smat* A) {
  return hand_over([&] {
    Shape shape = shape_of(*A);
    // Cleared before the copy, so that `a` gets one double for each entry instead of two.
    shape.complex = false;
    SmatPtr R = copy_pattern(*A, shape);
    with_scalar(A->is_complex, [&]<class T>(T) {
      // Imaginary parts are dropped. A structure has no values to visit, so only its pattern is
      // copied.
      std::ranges::transform(values<T>(*A), R->a, [](T value) { return std::real(value); });
    });
    return R;
  });
}
