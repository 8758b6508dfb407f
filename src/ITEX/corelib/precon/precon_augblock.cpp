// AUGBLOCK: for [H B; Bᵀ 0], the block diagonal of H + B·W⁻¹·Bᵀ and W = γ·I.
#include "ITEX/corelib/precon/precon_augblock.hpp"

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_reorder.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "ITEX/corelib/solver/krylov.hpp"
#include "tessolv/itex/ildlt.h"
#include "tessolv/itex/saddle_point.h"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/precon_augblock";

constexpr double weight = 1;  // γ, at the unit size of A: H and B·W⁻¹·Bᵀ are then in the same units
constexpr Controls inner_controls{.maxiter = 300, .epsilon = 1e-6};

void log_between(const char* frame, const char* text) {
  for (const char* line : {frame, text, frame}) log_status("%s", line);
}

// A block is called zero only if it is: any other bound would depend on the units of A.
double reported_norm(const smat& block, const char* name) {
  const double norm = one_norm(block);
  if (norm == 0) return log_error("Norm of %s is ZERO!!", name), 1;
  return norm;
}

// The upper triangle of H + B·W⁻¹·Bᵀ, with W = γ·I.
SmatPtr augmented(const smat& H, const smat& B, double gamma) {
  const double norm_b = reported_norm(B, "B"), norm_h = reported_norm(H, "A");
  log_status("Setting `gamma' to %.2e (B: %.2e, A: %.2e)", gamma, norm_b, norm_h);
  log_separator();
  log_status("Building A+B^TW^{-1}B explicitly with W = %.2e*I", gamma);
  log_separator();
  const SmatPtr weighted = transposed(B);
  scale(1 / gamma, values(*weighted));
  SmatPtr result = sum(H, *product(B, *weighted));
  keep_upper_triangle(*result);
  return result;
}

PreconPtr inner_preconditioner() {
  constexpr int no_pairs = 0, update_mode = 1;
  constexpr double fill_ratio = 30, drop_tol = 1e-3, pivot_floor = 1e-16;
  return adopt(precon_ildlt_bk_create_param(ITEX_DROP_DIAG, no_pairs, fill_ratio, ITEX_FILL_MAX_AVERAGE, update_mode,
                                            drop_tol, pivot_floor));
}

// The inner solve works on a matrix and a right-hand side divided by powers of two to a largest magnitude in [1, 2):
// its factorization has an absolute pivot floor and its PCG squares its norms, which would perturb pivots or lose the
// residual far inside the range of the entries. γ, a power of two, is taken at the unit size of A. So 2ʲ·b gives 2ʲ
// times the result, and 2ᵏ·A gives 2⁻ᵏ times it, bit for bit.
struct Augblock {
  Index n = 0;
  PermPtr order;
  SmatPtr PA;        // the augmented block in that order, divided by 2^exponent
  int exponent = 0;  // of its largest magnitude
  double gamma = weight;
  PreconPtr inner;
  VecPtr rhs, solution;  // of the inner solve

  int setup(const precon_t& self, const smat& A) {
    *this = {};
    if (!accepts_real_only(self, A)) return 0;
    log_separator();
    log_between("==============================================================",
                "Setting up Augmentation preconditioner");
    log_separator();
    const Index nf = A.m - guess_constraint_size(A);
    const FineCoarseBlocks blocks = split_fine_coarse(A, nf, false);
    gamma = std::ldexp(weight, unit_exponent(A));
    const SmatPtr Aug = augmented(*blocks.a11, *blocks.a12, gamma);
    order = new_perm(nf);
    order_nested_dissection(*Aug, *order);
    PA = permuted(*Aug, elements(*order));
    exponent = exponent_of_largest(values(*PA));
    shift_exponents(values(*PA), -exponent);
    inner = inner_preconditioner();
    if (!set_up(*inner, *PA)) return 0;
    rhs = make_vec(nf);
    solution = make_vec(nf);
    n = A.m;
    return 1;
  }

  void apply(vec& x, const vec& b) {
    TESSOLV_REQUIRE(source, solution && has_shape(b, n, false));
    scatter(elements(*order), b.v, rhs->v);
    const int of_rhs = exponent_of_largest(values(*rhs));
    shift_exponents(values(*rhs), -of_rhs);
    clear(*solution);
    log_between("", "Starting inner iteration process");
    pcg({*PA, *solution, *rhs, inner.get()}, inner_controls);
    shift_exponents(values(*solution), of_rhs - exponent);
    gather(elements(*order), solution->v, x.v);
    copy_scaled(1 / gamma, values(b).subspan(PA->m), values(x).subspan(PA->m));
    log_separator();
    log_separator();
  }
};

}  // namespace

double augblock_inner_memory(const precon_t& self) {
  return precon_ildlt_bk_get_mem(object_of<Augblock>(&self).inner.get());
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t augblock_class = {.name = "AUGBLOCK",
                                 .apply = precon_augblock_apply,
                                 .apply_trans = precon_augblock_apply,
                                 .create = precon_augblock_create,
                                 .setup = precon_augblock_setup,
                                 .free = precon_augblock_free};

precon_t* precon_augblock_create() { return create_slot<Augblock>(augblock_class); }
precon_t* precon_augblock_create_param() { return precon_augblock_create(); }
int precon_augblock_setup(precon_t* self, smat* A) { return setup_slot<Augblock>(self, A); }
vec* precon_augblock_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Augblock>(x, self, b); }
void precon_augblock_free(precon_t* self) { free_slot<Augblock>(self); }
