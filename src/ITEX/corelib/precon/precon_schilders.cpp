// SCHILDERS: with the unknowns in an order that makes B1 in the constraints [B1 B2] square and regular,
//
//       ⎡ 0   0   B1ᵀ ⎤
//   M = ⎢ 0   u·I B2ᵀ ⎥,  which is solved by substitution. u is the unit size of A.
//       ⎣ B1  B2  0   ⎦
#include <optional>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "ITEX/corelib/solver/direct.hpp"
#include "sparse/assignment.hpp"
#include "tessolv/itex/saddle_point.h"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/precon_schilders";

SmatPtr constraint_block(const smat& A, Index nf) {
  const Index constraints = A.m - nf;
  return A.sym ? transposed(*block_of(A, 0, nf, nf, constraints)) : block_of(A, nf, constraints, 0, nf);
}

// The new place of each column: that of the row it is matched to, or behind all those. Nothing if a row stays
// unmatched.
std::optional<std::vector<Index>> matched_columns_first(const smat& B) {
  if (!all_finite(view(B))) return std::nullopt;
  std::vector<Index> place = maximum_product_matching(view(B), false).match;
  Index behind = B.m;
  for (Index j = 0; j < B.n; ++j) {
    const Index k = place[j] == none ? none : find_entry(pattern(B), place[j], j);
    if (k == none || B.a[k] == 0) place[j] = behind++;
  }
  return behind == B.n ? std::optional(std::move(place)) : std::nullopt;
}

struct Schilders {
  Index given_nf = 0;
  std::vector<Index> order;
  SmatPtr B1, B2;
  int unit_exponent = 0;  // of u
  DirectPtr fact;
  VecPtr work;

  int setup(const precon_t& self, const smat& A) {
    fact.reset();
    if (!accepts_real_only(self, A)) return 0;
    const Index nf = given_nf != 0 ? given_nf : A.m - guess_constraint_size(A);
    if (nf <= 0 || nf >= A.m) return log_error("SCHILDERS needs both unknowns and constraints."), 0;
    const SmatPtr B = constraint_block(A, nf);
    auto places = matched_columns_first(*B);
    if (!places) return log_error("SCHILDERS: the constraints are not independent."), 0;
    order = std::move(*places);
    permute_columns(*B, order);
    B1 = block_of(*B, 0, B->m, 0, B->m);
    B2 = block_of(*B, 0, B->m, B->m, nf - B->m);
    work = make_vec(A.m);
    unit_exponent = itex::unit_exponent(A);
    fact = factorize_directly(*B1);
    return 1;
  }

  void apply(vec& x, const vec& b) {
    TESSOLV_REQUIRE(source, fact && same_shape(b, *work));
    const Index c = B1->m, nf = c + B2->n;
    vec w1 = segment(*work, 0, c), w2 = segment(*work, c, B2->n), w3 = segment(*work, nf, c), y = segment(x, nf, c);
    scatter(order, b.v, work->v);
    assign(w3, segment(b, nf, c));
    solve_directly_transposed(*fact, y, w1);
    gemv_transposed(-1, *B2, y, 1, w2);
    shift_exponents(values(w2), -unit_exponent);  // x₂ = (b₂ − B2ᵀ·y) / u
    gemv(-1, *B2, w2, 1, w3);
    solve_directly(*fact, w1, w3);  // x₁ = B1⁻¹·(b₃ − B2·x₂)
    gather(order, work->v, x.v);
  }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t schilders_class = {.name = "SCHILDERS",
                                  .apply = precon_schilders_apply,
                                  .apply_trans = precon_schilders_apply,
                                  .create = precon_schilders_create,
                                  .setup = precon_schilders_setup,
                                  .free = precon_schilders_free};

precon_t* precon_schilders_create() { return create_slot<Schilders>(schilders_class); }
int precon_schilders_setup(precon_t* self, smat* A) { return setup_slot<Schilders>(self, A); }
vec* precon_schilders_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Schilders>(x, self, b); }
void precon_schilders_free(precon_t* self) { free_slot<Schilders>(self); }

precon_t* precon_schilders_create_param(int nf) {
  return create_slot<Schilders>(schilders_class, [&](precon_t& self) { object_of<Schilders>(&self).given_nf = nf; });
}
