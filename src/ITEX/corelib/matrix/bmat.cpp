// Matrices in compressed rows of small dense blocks: records, conversions, scaling and products.
#include "ITEX/corelib/matrix/bmat.hpp"

#include <utility>

#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "sparse/structure.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/bmat";

// A record without arrays.
BmatPtr new_header(Index m, Index n, Index bn, bool symmetric) {
  TESSOLV_REQUIRE(source, bn >= 1);
  BmatPtr B(allocate_zeroed<bmat>());
  // The product is formed as an Offset before it becomes an Index again. With bn = 3 and m = 4,
  // bn2 is 9 and the operator has 12 rows.
  const auto times_bn = [&](Index count) { return checked_count(Offset{count} * bn); };
  *B = {.m = m, .n = n, .bn = bn, .bn2 = times_bn(bn), .sym = symmetric};
  // The operator points back at this very record, so a plain struct copy of a bmat would still
  // multiply by the original.
  B->linop = {ITEX_LINOP_MAGIC, times_bn(m), times_bn(n), B.get(), "B", bmat_gemv, bmat_gemv_trans};
  return B;
}

BmatPtr make_without_blocks(Index m, Index n, Index bn, bool symmetric) {
  BmatPtr B = new_header(m, n, bn, symmetric);
  // Zeroed row starts make this a valid matrix with no blocks, although ja and a are still null.
  B->ia = allocate_zeroed<Index>(Offset{m} + 1);
  return B;
}

void resize_blocks(bmat& B, Index blocks) {
  // For 0 blocks the arrays stay as they are and only the count changes.
  if (blocks == 0) {
    log_warning("Trying to realloc 0 memory.");
  } else {
    try {
      // The values are resized first, so if ja then fails to grow, a may already be longer than
      // needed. The exception skips the update of nzb, which still describes what both arrays can
      // hold.
      reallocate(B.a, Offset{blocks} * B.bn2);
      reallocate(B.ja, blocks);
    } catch (const std::bad_alloc&) {
      if (blocks < 0 || blocks > B.nzb) throw;  // an array that would not shrink is still long enough
    }
  }
  B.nzb = blocks;
}

// The blocks that hold a stored entry, ascending in each block row.
Pattern block_pattern(const PatternView& a, Index bs) {
  Pattern blocks;
  std::vector<Index> last_row(a.columns / bs, none);
  for (Index row = 0; row < a.rows / bs; ++row) {
    for (Index k = a.begin(row * bs); k < a.begin((row + 1) * bs); ++k) {
      // last_row remembers the latest block row that met each block column, so one exchange both
      // tests and marks it, and nothing is reset between rows. With bs = 2, rows holding columns
      // {0, 3} and {1, 2} yield blocks 0 and 1 once each.
      if (std::exchange(last_row[a.column(k) / bs], row) != row) blocks.ja.push_back(a.column(k) / bs);
    }
    // Blocks were appended in the order they were met, so just the part added for this block row
    // is sorted.
    std::sort(blocks.ja.begin() + blocks.ia.back(), blocks.ja.end());
    blocks.ia.push_back(static_cast<Index>(blocks.ja.size()));
  }
  return blocks;
}

// y := y + α·op(B)·x, where a symmetric B is its own transpose.
template <class Size>
void add_product(double alpha, const bmat& B, Size bn, bool transpose, const double* x, double* y) {
  for_each_entry(pattern(B), [&](Index i, Index j, Index k) {
    const double* a = block(B, k).a;
    // A symmetric B stores one block for each mirrored pair, so an off-diagonal block is used
    // twice: block (0, 2) adds to y's segment 0 as it stands and to segment 2 transposed. A
    // diagonal block is used once and must therefore hold both of its triangles.
    if (B.sym || !transpose) add_block_product(alpha, bn, bn, a, x + j * bn, y + i * bn);
    if (B.sym ? i != j : transpose) add_transposed_block_product(alpha, bn, bn, a, x + i * bn, y + j * bn);
  });
}

vec* block_gemv(double alpha, const bmat& B, bool transpose, const vec& x, double beta, vec& y) {
  TESSOLV_REQUIRE(source, has_shape(x, (transpose ? B.m : B.n) * B.bn, false));
  TESSOLV_REQUIRE(source, has_shape(y, (transpose ? B.n : B.m) * B.bn, false));
  // When x and y share storage, scaling y would destroy the operand, so the product reads a copy
  // that lives until the return. Only an equal start address is noticed; the vectors must not
  // overlap in another way.
  const VecPtr kept = x.v == y.v ? or_abort([&] { return copy_of(x); }) : nullptr;
  const double* operand = kept ? kept->v : x.v;
  scale_or_clear(beta, values(y));
  // Blocks of order five get their own instance of the template, with the size passed as a type;
  // other orders pass it at run time.
  if (B.bn == Five()) {
    add_product(alpha, B, Five(), transpose, operand, y.v);
  } else {
    add_product(alpha, B, B.bn, transpose, operand, y.v);
  }
  return &y;
}

}  // namespace

BmatPtr make_bmat(Index m, Index n, Index block_size, Index blocks, bool symmetric) {
  BmatPtr B = make_without_blocks(m, n, block_size, symmetric);
  B->ja = allocate<Index>(blocks);
  B->a = allocate<double>(Offset{blocks} * B->bn2);
  // ia[m] is still 0 here, so the row starts agree with nzb only after the caller has filled ia.
  B->nzb = blocks;
  return B;
}

// The arrays are borrowed and there are no values. The result must not be freed, and it is valid
// only as long as B's arrays are.
smat block_structure(const bmat& B) { return {.m = B.m, .n = B.n, .nnz = B.nzb, .sym = B.sym, .ia = B.ia, .ja = B.ja}; }

BmatPtr to_bmat(const smat& A, Index block_size) {
  const Index bs = block_size;
  TESSOLV_REQUIRE(source, !A.is_complex);
  TESSOLV_REQUIRE(source, bs >= 1 && A.m % bs == 0 && A.n % bs == 0);
  const auto a = view(A);
  const Pattern blocks = block_pattern(a, bs);
  BmatPtr B = make_without_blocks(A.m / bs, A.n / bs, bs, A.sym);
  resize_blocks(*B, blocks.ia.back());
  std::ranges::copy(blocks.ia, B->ia);
  std::ranges::copy(blocks.ja, B->ja);
  // The blocks are dense, so positions that A does not store must read as 0.
  std::fill_n(B->a, Offset{B->nzb} * B->bn2, 0.0);

  std::vector<Index> place(B->n);  // of each block of the current block row
  for (Index row = 0; row < B->m; ++row) {
    // Places left from earlier block rows need no reset, because every entry looked up below has
    // its block in the current row's pattern.
    for (Index k = B->ia[row]; k < B->ia[row + 1]; ++k) place[B->ja[k]] = k;
    for (Index r = 0; r < bs; ++r) {
      for (Index k = a.begin(row * bs + r); k < a.end(row * bs + r); ++k) {
        const Index column = a.column(k) / bs, c = a.column(k) % bs;
        at(block(*B, place[column]), r, c) = a.value(k);
        // A symmetric A stores one triangle, but a diagonal block needs both. With bs = 2, an
        // entry 7 at (0, 1) is also written to (1, 0) of block 0.
        if (A.sym && column == row) at(block(*B, place[column]), c, r) = a.value(k);
      }
    }
  }
  return B;
}

SmatPtr to_smat(const bmat& B, double drop) {
  SmatBuilder<> A({B.m * B.bn, B.n * B.bn, B.sym != 0}, Offset{B.nzb} * B.bn2);
  for (Index i = 0; i < B.m * B.bn; ++i, A.end_row()) {
    // Scalar row i is row i % bn of block row i / bn: for bn = 3, row 7 is row 1 of block row 2.
    for (Index k = B.ia[i / B.bn]; k < B.ia[i / B.bn + 1]; ++k) {
      for (Index c = 0; c < B.bn; ++c) {
        const Index j = B.ja[k] * B.bn + c;
        const double value = at(block(B, k), i % B.bn, c);
        // A symmetric result keeps the upper triangle only. A drop of 0 keeps even stored zeros;
        // otherwise a value whose modulus equals drop is left out.
        if ((!B.sym || j >= i) && (drop == 0 || std::abs(value) > drop)) A.add(j, value);
      }
    }
  }
  return A.finish();
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

bmat* bmat_new(int m, int n, int bn, int sym) {
  return hand_over([&] { return make_without_blocks(m, n, bn, sym); });
}

bmat* bmat_new_nzb(int m, int n, int bn, int nzb, int sym) {
  return hand_over([&] { return make_bmat(m, n, bn, nzb, sym); });
}

bmat* bmat_new_from(int m, int n, int bn, int* ia, int* ja, double* a, int sym) {
  bmat* B = hand_over([&] { return new_header(m, n, bn, sym); });
  // The record takes the three arrays over, and bmat_free will release them with free(). If no
  // record could be made, they stay with the caller.
  if (B) std::tie(B->nzb, B->ia, B->ja, B->a) = std::tuple(ia[m], ia, ja, a);
  return B;
}

int bmat_realloc(bmat* B, int nzb) {
  return report_resize([&] { resize_blocks(*B, nzb); });
}

void bmat_free(bmat* B) {
  if (!B) return;
  std::free(B->a);
  std::free(B->ia);
  std::free(B->ja);
  std::free(B);
}

bmat* bmat_new_from_smat(const smat* A, int block_size) {
  return hand_over([&] { return to_bmat(*A, block_size); });
}

smat* bmat_to_smat(const bmat* B, double drop) {
  return hand_over([&] { return to_smat(*B, drop); });
}

bmat* bmat_copy_full_structure(bmat* B, int, int* map) {
  // A matrix that is not symmetric is returned itself, not as a copy, so the caller must not free
  // both pointers.
  if (!B->sym) return B;
  return hand_over([&] {
    const smat upper = block_structure(*B);
    const SmatPtr full(or_bad_alloc(smat_copy_full_structure(&upper, 0, map)));
    BmatPtr F = new_header(B->m, B->n, B->bn, false);
    F->nzb = full->nnz;
    // Swapping leaves null pointers in `full`, so its release does not free the arrays that F now
    // owns. F gets no values: its a stays null.
    std::swap(F->ia, full->ia);
    std::swap(F->ja, full->ja);
    return F;
  });
}

smat* bmat_fake_smat(const bmat* B) {
  // The result shares ia and ja with B and has no values, so it must not be used after B is freed.
  smat* A = hand_over([&] { return borrow_smat({B->m, B->n, B->sym != 0}, B->ia, B->ja, nullptr); });
  if (A) A->nnz = B->nzb;
  return A;
}

void bmat_scale(bmat* B, const vec* rs, const vec* cs) {
  TESSOLV_REQUIRE(source, B != NULL);
  TESSOLV_REQUIRE(source, B->m * B->bn == rs->n && B->n * B->bn == cs->n);
  for_each_entry(pattern(*B), [&](Index i, Index j, Index k) {
    // `entries` is a view over B's own values, so the scaling happens in place. With bn = 3, block
    // column 2 takes its factors from cs[6] .. cs[8].
    dmat entries = block(*B, k);
    const vec r = segment(*rs, i * B->bn, B->bn), c = segment(*cs, j * B->bn, B->bn);
    dmat_scale(&entries, &r, &c);
  });
}

vec* bmat_get_diag_scaling(const bmat* B) {
  return hand_over([&] {
    VecPtr d = make_vec(B->m * B->bn);
    for (Index i = 0; i < B->m; ++i) {
      const Index k = find_entry(pattern(*B), i, i);
      if (k == none) abort_with("Matrix has no diagonal block.");
      // Used on both sides, these factors make the diagonal 1: an entry 4 gives 0.5, and 0.5 * 4 *
      // 0.5 = 1. The diagonal must be positive, since 0 would give infinity and a negative entry
      // NaN.
      for (Index t = 0; t < B->bn; ++t) d->v[i * B->bn + t] = 1 / std::sqrt(at(block(*B, k), t, t));
    }
    return d;
  });
}

vec* bmat_gemv(double alpha, const void* B, const vec* x, double beta, vec* y) {
  return block_gemv(alpha, *static_cast<const bmat*>(B), false, *x, beta, *y);
}

vec* bmat_gemv_trans(double alpha, const void* B, const vec* x, double beta, vec* y) {
  return block_gemv(alpha, *static_cast<const bmat*>(B), true, *x, beta, *y);
}
