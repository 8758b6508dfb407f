// BLOCKGS and BLOCKLU: sweeps over a few large blocks B_ij, with a preconditioner P_i for each diagonal one.
#include "tessolv/itex/precon_block.h"

#include <cstdio>
#include <numeric>
#include <vector>

#include "ITEX/corelib/matrix/bmat.hpp"
#include "ITEX/corelib/matrix/general_form.hpp"
#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/precon/dropping.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "tessolv/itex/ilu.h"
#include "tessolv/itex/precon_simple.h"

namespace tessolv::itex {
namespace {

// Solves approximately with a matrix cut into a few blocks by handing each diagonal block to a
// preconditioner of its own and moving the off-diagonal blocks to the right-hand side. Set-up
// checks the block sizes, cuts the matrix, then lets BlockSweeps build the inner preconditioners;
// apply runs its sweeps over consecutive segments of x and b. BLOCKLU does one forward sweep with
// ILUT inside, while BLOCKGS chooses sweep and inner kind from its parameters. The sweeps share
// scratch vectors stored in the object, so two applies on one object must not overlap in time.
constexpr char blocklu_source[] = "src/ITEX/corelib/precon_blocklu";
constexpr char block_gs_source[] = "src/ITEX/corelib/precon_block_gs";

constexpr int most_blocklu_blocks = 4;
constexpr int ilut_kind = 7, lu_kind = 10;  // in the registry
constexpr double ilut_drop_tol = 1e-4;
constexpr int blocklu_fill = 300, block_gs_fill = 50;

// The order of the tests matters: the minimum of an empty range is undefined, so the count is
// checked first. The sum starts from an Offset and is therefore formed in that type, not in Index.
// Sizes {3, 4, 3} with count 3 fit n = 10; {3, 0, 7} do not, because a block must have at least
// one row.
bool is_partition(std::span<const Index> sizes, Index count, Index n) {
  return count >= 1 && std::ssize(sizes) == count && std::ranges::min(sizes) >= 1 &&
         std::accumulate(sizes.begin(), sizes.end(), Offset{0}) == n;
}

// A in self.iparam[0] blocks of the given sizes, or of even ones if none are given. Null after an error line.
SbmatPtr cut_into_blocks(const precon_t& self, const smat& A, std::vector<Index> sizes) {
  if (!accepts_real_only(self, A)) return nullptr;
  const Index count = self.iparam[0];
  // For a count below 1 or above the order of A, sizes stays empty and is_partition refuses it.
  if (sizes.empty() && count >= 1 && count <= A.m) sizes = even_block_sizes(A, count);
  if (!is_partition(sizes, count, A.m)) {
    return log_error("%s: the sizes of the %d blocks do not fit a matrix of order %d.", self.name, count, A.m), nullptr;
  }
  SbmatPtr blocks = make_sbmat(*GeneralForm(A), sizes);
  // An off-diagonal block may be null and is then skipped in the sweeps, but build dereferences
  // the diagonal ones.
  for (Index i = 0; i < count; ++i) {
    if (!block(*blocks, i, i)) return log_error("%s: diagonal block %d is empty.", self.name, i), nullptr;
  }
  return blocks;
}

// Call reset, then build, then the sweeps. A non-null blocks_ marks a finished build, which is
// what fits tests before a sweep may use the other members.
class BlockSweeps {
 public:
  void reset() {
    // The preconditioners go first, since they still refer to the blocks.
    inverses_.clear();
    blocks_.reset();
  }

  // create() makes the preconditioner of a diagonal block; null stands for the identity.
  template <class Create>
  bool build(SbmatPtr blocks, Create create) {
    // Everything that can fail works on locals, so a refusal after reset leaves blocks_ null. The
    // local preconditioners are destroyed before the parameter that owns their blocks.
    std::vector<PreconPtr> inverses;
    for (Index i = 0; i < blocks->nb; ++i) {
      const PreconPtr& inverse = inverses.emplace_back(create());
      if (inverse && !set_up(*inverse, *block(*blocks, i, i))) return false;
    }
    const std::span<const Index> sizes(blocks->block_sizes, blocks->nb);
    starts_.resize(sizes.size());
    // Sizes {3, 4, 3} give the starts {0, 3, 7}.
    std::exclusive_scan(sizes.begin(), sizes.end(), starts_.begin(), 0);
    rhs_ = make_vec(std::ranges::max(sizes));
    change_ = make_vec(rhs_->n);
    // The move hands over the pointer and leaves the blocks where they are, so the references held
    // by the preconditioners stay valid.
    blocks_ = std::move(blocks);
    inverses_ = std::move(inverses);
    return true;
  }

  bool fits(const vec& b) const { return blocks_ && has_shape(b, blocks_->n, false); }

  // x_i := P_i⁻¹·b_i
  void jacobi(vec& x, const vec& b) {
    // No x_j is read here, so the order of the blocks does not matter.
    for (Index i = 0; i < blocks_->nb; ++i) {
      vec x_i = part(x, i);
      precondition(inverses_[i].get(), x_i, part(b, i));
    }
  }

  // x_i := ω·P_i⁻¹·(b_i − Σ_{j<i} B_ij·x_j)
  void forward(vec& x, const vec& b, double omega = 1) {
    // Ascending order is essential: block 2 needs the new x_0 and x_1. Nothing of x is read before
    // this sweep has written it, so its old contents have no influence.
    for (Index i = 0; i < blocks_->nb; ++i) {
      vec x_i = part(x, i), rhs = segment(*rhs_, 0, x_i.n);
      assign(rhs, part(b, i));
      subtract_couplings(rhs, i, 0, i, x);
      precondition(inverses_[i].get(), x_i, rhs);
      // Scaling comes before the next block, so later right-hand sides see the relaxed x_i.
      if (omega != 1) scale(omega, values(x_i));
    }
  }

  // x_i := x_i − P_i⁻¹·Σ_{j>i} B_ij·x_j, which makes a forward sweep symmetric.
  void backward(vec& x) {
    // The decrement happens in the test, so three blocks give i = 1, 0 and a single block gives no
    // step. The last block has nothing to its right. Going down means that the x_j used here are
    // already corrected.
    for (Index i = blocks_->nb - 1; i-- > 0;) {
      vec x_i = part(x, i), rhs = segment(*rhs_, 0, x_i.n), change = segment(*change_, 0, x_i.n);
      // The scratch vector still holds an earlier right-hand side. From zero, the subtraction
      // leaves −Σ B_ij·x_j, which is why the change is added below.
      clear(rhs);
      subtract_couplings(rhs, i, i + 1, blocks_->nb, x);
      precondition(inverses_[i].get(), change, rhs);
      axpy(1.0, values(change), values(x_i));
    }
  }

 private:
  // The segment shares the storage of x, so what a sweep writes to it lands in x.
  vec part(const vec& x, Index i) const { return segment(x, starts_[i], blocks_->block_sizes[i]); }

  void subtract_couplings(vec& rhs, Index i, Index from, Index to, const vec& x) const {
    for (Index j = from; j < to; ++j) {
      if (const smat* coupling = block(*blocks_, i, j)) gemv(-1, *coupling, part(x, j), 1, rhs);
    }
  }

  // Declared before inverses_ and thus destroyed after them.
  SbmatPtr blocks_;
  std::vector<PreconPtr> inverses_;  // they borrow the diagonal blocks
  std::vector<Index> starts_;
  VecPtr rhs_, change_;  // as long as the largest block
};

struct BlockLu {
  BlockSweeps sweeps;

  int setup(precon_t& self, smat& A) {
    log_debug(blocklu_source, "Setting up Block-LU preconditioner ...");
    sweeps.reset();
    self.A = &A;
    const int count = self.iparam[0];
    // This test precedes the copy below, which would otherwise read past the four sizes in
    // iparam[1] to iparam[4].
    if (count > most_blocklu_blocks) return log_error("BLOCKLU takes at most %d blocks.", most_blocklu_blocks), 0;
    std::vector<Index> sizes(self.iparam + 1, self.iparam + 1 + std::max(count, 0));
    // All zeros ask for even blocks, as with the template's {3, 0, 0, 0}. A partly filled {3, 4,
    // 0, 0} is kept and then refused by is_partition.
    if (std::ranges::count(sizes, 0) == count) sizes.clear();
    SbmatPtr blocks = cut_into_blocks(self, A, sizes);
    const auto ilut = [] { return adopt(precon_ilut_create_param(ilut_drop_tol, blocklu_fill)); };
    return blocks && sweeps.build(std::move(blocks), ilut);
  }

  void apply(vec& x, const vec& b) {
    TESSOLV_REQUIRE(blocklu_source, sweeps.fits(b));
    // Couplings above the diagonal play no part in this sweep.
    sweeps.forward(x, b);
  }
};

// A null result is not a refusal: build stores it, and the sweeps treat that block's
// preconditioner as the identity. build calls this once per block, so the error line repeats.
PreconPtr block_preconditioner(int kind) {
  if (kind == ilut_kind) return adopt(precon_ilut_create_param(ilut_drop_tol, block_gs_fill));
  if (kind == lu_kind) return adopt(precon_lu_create());
  // The range is checked before kind indexes the registry.
  const bool known = kind >= 0 && kind < ITEX_PRECON_KINDS;
  log_error("Preconditioner %s not supported.", known ? preconditioners[kind].name : "unknown");
  return nullptr;
}

struct BlockRelaxation {
  // Survives a repeated set-up, since cut_into_blocks receives a copy. If iparam[0] is changed
  // later, these sizes no longer match the count and set-up refuses; an empty list means even
  // blocks.
  std::vector<Index> given_sizes;
  BlockSweeps sweeps;

  int setup(precon_t& self, smat& A) {
    sweeps.reset();
    SbmatPtr blocks = cut_into_blocks(self, A, given_sizes);
    if (!blocks) return 0;
    sbmat_print_block_norms(blocks.get());
    return sweeps.build(std::move(blocks), [&] { return block_preconditioner(self.iparam[2]); });
  }

  // omega takes effect in SOR alone. SGS must run forward first, because backward corrects the x
  // that it finds.
  void relax(vec& x, const vec& b, int method, double omega) {
    TESSOLV_REQUIRE(block_gs_source, sweeps.fits(b));
    switch (method) {
      case ITEX_RELAX_GS: return sweeps.forward(x, b);
      case ITEX_RELAX_JAC: return sweeps.jacobi(x, b);
      case ITEX_RELAX_SGS: return sweeps.forward(x, b), sweeps.backward(x);
      case ITEX_RELAX_SOR: return sweeps.forward(x, b, omega);
      default: log_error("Unknown method.");
    }
  }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t blocklu_class = {.name = "BLOCKLU",
                                .apply = precon_blocklu,
                                .create = precon_blocklu_create,
                                .setup = precon_blocklu_setup,
                                .free = precon_blocklu_free,
                                .iparam = {3}};

precon_t* precon_blocklu_create() { return create_slot<BlockLu>(blocklu_class); }
int precon_blocklu_setup(precon_t* self, smat* A) { return setup_slot<BlockLu>(self, A); }
vec* precon_blocklu(vec* x, precon_t* self, const vec* b) { return apply_slot<BlockLu>(x, self, b); }
void precon_blocklu_free(precon_t* self) { free_slot<BlockLu>(self); }

// Sizes go to iparam[1] onwards, where BlockLu::setup reads them back. Without them the template's
// zeros remain and the blocks become even.
precon_t* precon_blocklu_create_param(int num_blocks, const int* sizes) {
  TESSOLV_REQUIRE(blocklu_source, num_blocks < 5);
  return create_slot<BlockLu>(blocklu_class, [&](precon_t& self) {
    self.iparam[0] = num_blocks;
    if (sizes) std::copy_n(sizes, num_blocks, self.iparam + 1);
  });
}

const char* const relax_names[] = {"GS", "JAC", "SGS", "SOR"};

// By default three even blocks, a forward Gauss-Seidel sweep, LU on the diagonal blocks and ω = 1.
const precon_t block_gs_class = {.name = "BLOCKGS",
                                 .apply = precon_block_gs,
                                 .create = precon_block_gs_create,
                                 .setup = precon_block_gs_setup,
                                 .free = precon_block_gs_free,
                                 .dparam = {1.0},
                                 .iparam = {3, ITEX_RELAX_GS, lu_kind}};

precon_t* precon_block_gs_create() { return create_slot<BlockRelaxation>(block_gs_class); }
int precon_block_gs_setup(precon_t* self, smat* A) { return setup_slot<BlockRelaxation>(self, A); }
void precon_block_gs_free(precon_t* self) { free_slot<BlockRelaxation>(self); }

precon_t* precon_block_gs_create_param(int num_blocks, const int* sizes, int method, double omega) {
  const char* const method_name = option_name(relax_names, method);
  log_status("Setting up BLOCK GS preconditioner (%d, %s, %f)", num_blocks, method_name, omega);
  return create_slot<BlockRelaxation>(block_gs_class, [&](precon_t& self) {
    // The name replaces the template's in this object, so error lines that print self.name show
    // the method.
    std::snprintf(self.name, sizeof self.name, "BLOCK-%s", method_name);
    self.iparam[0] = num_blocks;
    self.iparam[1] = method;
    self.dparam[0] = omega;
    // Kept in the object, not in iparam as for BLOCKLU, so the number of blocks is not bound by
    // the parameter slots. The inner kind in iparam[2] stays the template's.
    if (sizes) object_of<BlockRelaxation>(&self).given_sizes.assign(sizes, sizes + std::max(num_blocks, 0));
  });
}

vec* precon_block_gs(vec* x, precon_t* self, const vec* b) {
  return apply_in_slot(x, b, [&](vec& y, const vec& c) {
    BlockRelaxation& relaxation = object_of<BlockRelaxation>(self);
    // Method and ω are read at every apply, so changing them needs no new set-up. The inner kind
    // and the block count are read in set-up.
    relaxation.relax(y, c, self->iparam[1], self->dparam[0]);
  });
}
