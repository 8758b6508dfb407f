// The exported routines that rearrange an AUXLTSLV_smat.
#include <array>
#include <utility>

#include "analysis/support/faces.hpp"
#include "sparse/permutation.hpp"
#include "sparse/structure.hpp"

using namespace tessolv;
using namespace tessolv::support;

namespace {

constexpr Contract require{"src/smat"};

// A record with this pattern and, unless they are null, the values that it takes from the original's.
MatrixPtr matrix_of(const Rearranged& pattern, const double* original, int sym) {
  // The view carries no values, so the copy starts as a pattern. gather then fills the values by
  // source position, which is why callers with values ask for Sources::keep.
  MatrixPtr matrix = copy_of({pattern.view()}, sym);
  if (original) {
    resize_array(matrix->a, matrix->nnz);
    pattern.gather(original, matrix->a);
  }
  return matrix;
}

// Gives a matrix the entries of another with as many rows.
void take_entries(AUXLTSLV_smat& matrix, MatrixPtr other) {
  // ia has the same length in both, so it is copied and the matrix keeps its array. ja and a are
  // exchanged instead, and the old ones are freed with other on return.
  std::copy_n(other->ia, std::size_t{matrix.m} + 1, matrix.ia);
  std::swap(matrix.ja, other->ja);
  std::swap(matrix.a, other->a);
  matrix.nnz = other->nnz;
  matrix.sym = other->sym;
}

void report_sources(const Rearranged& pattern, int* src_pos) {
  if (src_pos) std::ranges::copy(pattern.source, src_pos);
}

// For ascending rows.
void sum_repeated_entries(AUXLTSLV_smat& matrix) {
  // Compacts in place: kept is the write position and stays at or behind the read position k. k
  // runs on across rows because ia[i + 1] is overwritten with its new value once row i is done.
  int kept = 0;
  for (int i = 0, k = 0; i < static_cast<int>(matrix.m); ++i) {
    for (; k < matrix.ia[i + 1]; ++k) {
      // The first test keeps the last entry of the previous row from being merged into this one.
      // Columns 0 2 2 with values 1 4 0 become 0 2 with 1 4, and the row end drops from 3 to 2.
      const bool repeated = kept > matrix.ia[i] && matrix.ja[kept - 1] == matrix.ja[k];
      if (!repeated) matrix.ja[kept++] = matrix.ja[k];
      if (matrix.a) matrix.a[kept - 1] = repeated ? matrix.a[kept - 1] + matrix.a[k] : matrix.a[k];
    }
    matrix.ia[i + 1] = kept;
  }
  matrix.nnz = kept;
}

// Lets a partly built index be released when one of its later arrays cannot be allocated.
struct FreeColumnIndex {
  void operator()(AUXLTSLV_smat_col_index* index) const noexcept { AUXLTSLV_smat_col_index_free(index); }
};

}  // namespace

AUXLTSLV_smat* AUXLTSLV_smat_copy_trans(const AUXLTSLV_smat* A) {
  require(A, "A != ((void *)0)");
  // A symmetric matrix is its own transpose, so a plain copy will do.
  if (A->sym) return AUXLTSLV_smat_copy(A);
  return made([&] { return matrix_of(transposed(view_of(*A), Sources::keep), A->a, 0); });
}

void AUXLTSLV_smat_trans(AUXLTSLV_smat* A) {
  require(A, "A != ((void *)0)");
  if (A->sym) return;
  const MatrixPtr transpose(AUXLTSLV_smat_copy_trans(A));
  if (!transpose) abort_without_memory(__func__);
  // After the exchange A still carries its own map. AUXLTSLV_smat_free does not touch map, so both
  // records can hold it while the old one is released.
  transpose->map = A->map;
  // Exchanges the contents of the records, so the caller's pointer stays valid; the old arrays go
  // with transpose on return.
  std::swap(*A, *transpose);
}

AUXLTSLV_smat* AUXLTSLV_smat_copy_full_structure(const AUXLTSLV_smat* A, int with_values, int* src_pos) {
  if (!A->sym) {
    // Nothing is rearranged here, so entry k comes from position k. src_pos needs room for nnz
    // numbers.
    if (src_pos) set_identity({src_pos, A->nnz});
    return with_values ? AUXLTSLV_smat_copy(A) : AUXLTSLV_smat_copy_structure(A);
  }
  return made([&] {
    const Rearranged full = full_structure(view_of(*A), Sources::keep);
    report_sources(full, src_pos);
    return matrix_of(full, with_values ? A->a : nullptr, 0);
  });
}

// Values move even if they are not asked for: their array has to grow in any case.
void AUXLTSLV_smat_to_full_structure(AUXLTSLV_smat* A, int, int* src_pos) {
  if (!A->sym) return;
  const Rearranged full = or_abort([&] { return full_structure(view_of(*A), Sources::keep); });
  // Off-diagonal entries are doubled and diagonal ones are not, so the count fits only if the
  // whole diagonal is stored: m = 3 with 5 entries gives 7.
  require(full.entries() == 2 * Offset{A->nnz} - A->m, "new_ia[dst->m] == (int) nnz");
  report_sources(full, src_pos);
  // The new matrix is complete, with its values gathered from the old array, before A gives that
  // array up.
  or_abort([&] { take_entries(*A, matrix_of(full, A->a, 0)); });
}

AUXLTSLV_smat* AUXLTSLV_smat_sym_trans_pta(const AUXLTSLV_smat* A, int* src_pos) {
  require(A, "A != ((void *)0)");
  require(A->sym, "A->sym");
  // The name is captured because __func__ inside the lambda would name the lambda's own operator.
  return made([&, routine = __func__] {
    const Rearranged transpose = strict_upper_transposed(view_of(*A), Sources::keep);
    // The strict upper triangle leaves out the m diagonal entries, so 5 entries with m = 3 leave
    // 2.
    require(transpose.entries() == Offset{A->nnz} - A->m, "(int) AT->nnz == AT->ia[AT->m]", __LINE__, routine);
    report_sources(transpose, src_pos);
    // Only the pattern is returned; a caller who wants values can fetch them through src_pos.
    return matrix_of(transpose, nullptr, A->sym);
  });
}

void AUXLTSLV_smat_symmetrize_structure(AUXLTSLV_smat* A) {
  // A symmetric matrix keeps its values on this path, whereas the one below replaces them with
  // zeros.
  if (A->sym) return AUXLTSLV_smat_to_full_structure(A, 0, nullptr);
  or_abort([&] {
    MatrixPtr both = copy_of({symmetrized(view_of(*A)).view()}, 0);
    // A matrix with values gets a zeroed array of the new length, so the old numbers do not carry
    // over; a pattern stays a pattern.
    if (A->a) both->a = new_zeroed_array<double>(both->nnz).release();
    take_entries(*A, std::move(both));
  });
}

void AUXLTSLV_smat_insert_zero_diags(AUXLTSLV_smat* A) {
  or_abort([&] { take_entries(*A, matrix_of(with_diagonal(view_of(*A), Sources::keep), A->a, A->sym)); });
  // Merges equal neighbouring columns, such as a diagonal that is present twice, by adding their
  // values. nnz shrinks to match, but the arrays keep their size.
  sum_repeated_entries(*A);
}

AUXLTSLV_smat* AUXLTSLV_smat_copy_permute(const AUXLTSLV_smat* src, const AUXLTSLV_perm* p, int with_values) {
  require(src->m == p->n, "src->m == perm->n");
  require(src->n == p->n, "src->n == perm->n");
  return made([&] {
    const Rearranged pattern = permuted(view_of(*src), src->sym, elements(*p), Sources::keep);
    return matrix_of(pattern, with_values ? src->a : nullptr, src->sym);
  });
}

void AUXLTSLV_smat_fc_split(const AUXLTSLV_smat* A, int k, AUXLTSLV_smat** A11, AUXLTSLV_smat** A12,
                            AUXLTSLV_smat** A21, AUXLTSLV_smat** A22) {
  using Blocks = std::array<MatrixPtr, 4>;
  const std::array destinations{A11, A12, A21, A22};
  // The lower blocks are cut only if both of their destinations are given. The two upper
  // destinations must not be null.
  const int wanted = A21 && A22 ? 4 : 2;
  const Index first[] = {0, k}, size[] = {k, static_cast<Index>(A->m) - k};
  // All wanted blocks are cut before a destination is written. On failure each wanted destination
  // receives null, not a mixture of blocks and nulls.
  Blocks blocks = or_on_failure(Blocks{}, [&] {
    Blocks cut;
    for (int b = 0; b < wanted; ++b) {
      // Counts the blocks row by row: b = 2 is row block 1, column block 0. With m = 5 and k = 2,
      // A12 covers rows 0 to 1 and columns 2 to 4.
      const int i = b / 2, j = b % 2;
      cut[b] = matrix_of(submatrix(view_of(*A), first[i], size[i], first[j], size[j], Sources::keep), A->a, 0);
    }
    return cut;
  });
  for (int b = 0; b < wanted; ++b) *destinations[b] = blocks[b].release();
}

AUXLTSLV_smat_col_index* AUXLTSLV_smat_col_index_new(const AUXLTSLV_smat* A) {
  require(A, "A != ((void *)0)");
  PatternView square = view_of(*A);
  // Guarantees at least m + 1 column starts, since the check below reads col_start[m]. With m = 5
  // and n = 3 there would otherwise be only four.
  square.columns = std::max(square.rows, square.columns);
  AUXLTSLV_smat_col_index* const ci = made([&] {
    const Rearranged columns = transposed(square, Sources::keep);
    // The index keeps a pointer to A itself and does not free it, so A has to outlive any use made
    // of that pointer.
    auto index = new_record<AUXLTSLV_smat_col_index, FreeColumnIndex>({A});
    index->col_start = copy_array(columns.ia.data(), columns.ia.size()).release();
    index->row = copy_array(columns.ja.data(), columns.ja.size()).release();
    index->pos = copy_array(columns.source.data(), columns.source.size()).release();
    return index;
  });
  // Skipped when the index could not be built. For n > m it holds only if all entries lie in the
  // first m columns.
  require(!ci || A->nnz == static_cast<unsigned>(ci->col_start[A->m]), "A->nnz == (unsigned) ci->col_start[A->m]");
  return ci;
}

void AUXLTSLV_smat_col_index_free(AUXLTSLV_smat_col_index* ci) {
  // Null is ignored without a message, unlike in AUXLTSLV_smat_free.
  if (!ci) return;
  std::free(ci->col_start);
  std::free(ci->row);
  std::free(ci->pos);
  std::free(ci);
}
