// The exported products through an operator header.
#include "ITEX/corelib/matrix/linop.hpp"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/if_linop";

// y := Op·x + β·y by one of the header's two routines, whose result has `length` entries.
vec* call(decltype(linop::gemv) gemv, const linop& op, Index length, const vec* x, double beta, vec* y) {
  // With a given y the routine's own return value is passed on.
  if (y) return gemv(1, op.data, x, beta, y);
  // With a null y a new vector is made, complex if x is.
  return into(y, length, x->is_complex, [&](vec& made) { gemv(1, op.data, x, beta, &made); });
}

}  // namespace

// The length is that of the result: m for the plain products and n for the transposed ones.
vec* linop_vecmul(vec* y, const linop* op, const vec* x) { return call(op->gemv, *op, op->m, x, 0, y); }
vec* linop_vecmul_trans(vec* y, const linop* op, const vec* x) { return call(op->gemv_trans, *op, op->n, x, 0, y); }
vec* linop_vecaddmul(vec* y, const linop* op, const vec* x) { return call(op->gemv, *op, op->m, x, 1, y); }
vec* linop_vecaddmul_trans(vec* y, const linop* op, const vec* x) { return call(op->gemv_trans, *op, op->n, x, 1, y); }

vec* linop_calc_residual(vec* r, const linop* op, const vec* x, const vec* b) {
  TESSOLV_REQUIRE(source, x && b);
  TESSOLV_REQUIRE(source, x->n == op->m && b->n == op->m);
  return into(r, b->n, b->is_complex || (r && r->is_complex), [&](vec& result) {
    // residual() first assigns b to the result, which would destroy x if both use one array. The
    // data pointers are compared, not the records, so two vectors over the same array are caught
    // as well.
    const VecPtr kept = result.v == x->v ? copy_of(*x) : nullptr;
    residual(*op, kept ? *kept : *x, *b, result);
  });
}
