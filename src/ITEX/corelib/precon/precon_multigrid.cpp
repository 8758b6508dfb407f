// AML, AMG and SMAGGR: one cycle of a multigrid hierarchy as a preconditioner.
#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "ITEX/corelib/solver/multigrid.hpp"

namespace tessolv::itex {
namespace {

// Callers reach the parameters through M, so the objects of AML and AMG are the hierarchy itself.
struct OneCycle : GridHierarchy {
  // One call runs a single cycle from level 0, with no test of convergence here.
  void apply(vec& x, const vec& b) { cycle(0, x, b); }

  // Writes through param, so the routine that sets the defaults has to come first; called later,
  // it could undo these values. The level figures sit in the hierarchy itself, the smoothing
  // counts in param.
  void set_shape(int most_levels, int limit, int pre_smooth, int pst_smooth) {
    max_levels = most_levels;
    coarse_limit = limit;
    param->pre_smooth = pre_smooth;
    param->pst_smooth = pst_smooth;
  }
};

struct AmlCycle : OneCycle {
  // Starts from the defaults and narrows them to one level without a smoothing method.
  // precon_aml_create_param replaces the shape and sparsify_fact, but leaves both methods as they
  // are set here.
  AmlCycle() {
    set_aml_defaults(*this);
    set_shape(1, 1, 1, 1);
    param->sparsify_fact = 0.005;
    param->correction_method = AML_CORRECTION_AMG;
    param->smoothing_method = AML_SMOOTHING_NONE;
  }

  // M itself goes unused, since the parameters of AML live in the hierarchy. Printing first shows
  // them even if set_up then fails.
  int setup(precon_t&, smat& A) {
    aml_param_print(this);
    return set_up(A, aml_scheme());
  }
};

struct AmgCycle : OneCycle {
  AmgCycle() {
    set_amg_defaults(*this);
    set_shape(3, 3, 1, 1);
  }

  // The block size is read anew at each set-up, so a change of iparam[0] counts from the next one
  // on.
  int setup(precon_t& self, smat& A) { return set_up(A, amg_scheme(self.iparam[0])); }
};

// Callers find the hierarchy of SMAGGR through the pointer with which M starts.
struct SmaggrCycle {
  // Points into the same object, so an instance must not be copied or moved: the copy would still
  // refer to the hierarchy of the first.
  aml* record = nullptr;
  OneCycle hierarchy;

  // Unlike the other two, this keeps the shape that set_smaggr_defaults leaves, until
  // precon_smaggr_create_param sets one.
  SmaggrCycle() {
    record = &hierarchy;
    set_smaggr_defaults(hierarchy);
  }

  int setup(precon_t& self, smat& A) { return hierarchy.set_up(A, smaggr_scheme(self.iparam[0])); }
  void apply(vec& x, const vec& b) { hierarchy.apply(x, b); }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// Unlike SMAGGR, this class names no function for the transpose, and neither does AMG.
const precon_t aml_class = {.name = "AML",
                            .apply = precon_aml,
                            .create = precon_aml_create,
                            .setup = precon_aml_setup,
                            .free = precon_aml_free};

precon_t* precon_aml_create() { return create_slot<AmlCycle>(aml_class); }
int precon_aml_setup(precon_t* self, smat* A) { return setup_slot<AmlCycle>(self, A); }
void precon_aml_free(precon_t* self) { free_slot<AmlCycle>(self); }

precon_t* precon_aml_create_param(int max_levels, int coarse_limit, double sparsify_fact, int pre_smooth,
                                  int pst_smooth) {
  // The object exists by the time this callback gets M, so these values replace what its
  // constructor has set.
  return create_slot<AmlCycle>(aml_class, [&](precon_t& self) {
    AmlCycle& ml = object_of<AmlCycle>(&self);
    ml.set_shape(max_levels, coarse_limit, pre_smooth, pst_smooth);
    ml.param->sparsify_fact = sparsify_fact;
  });
}

vec* precon_aml(vec* x, precon_t* self, const vec* b) {
  require("src/ITEX/corelib/precon_aml", "x != NULL", b != nullptr);
  return apply_slot<AmlCycle>(x, self, b);
}

const precon_t amg_class = {.name = "AMG",
                            .apply = precon_amg,
                            .create = precon_amg_create,
                            .setup = precon_amg_setup,
                            .free = precon_amg_free,
                            .iparam = {1}};

precon_t* precon_amg_create() { return create_slot<AmgCycle>(amg_class); }
int precon_amg_setup(precon_t* self, smat* A) { return setup_slot<AmgCycle>(self, A); }
void precon_amg_free(precon_t* self) { free_slot<AmgCycle>(self); }

precon_t* precon_amg_create_param(int max_levels, int coarse_limit, double strength, int pre_smooth, int pst_smooth,
                                  int block_size) {
  return create_slot<AmgCycle>(amg_class, [&](precon_t& self) {
    AmgCycle& ml = object_of<AmgCycle>(&self);
    ml.set_shape(max_levels, coarse_limit, pre_smooth, pst_smooth);
    ml.param->strong_pos = strength;
    // strong_neg follows strong_pos at half its value: a strength of 0.5 sets 0.5 and 0.25.
    ml.param->strong_neg = strength / 2;
    self.iparam[0] = block_size;
  });
}

vec* precon_amg(vec* x, precon_t* self, const vec* b) {
  require("src/ITEX/corelib/precon_amg", "x != NULL", b != nullptr);
  return apply_slot<AmgCycle>(x, self, b);
}

const precon_t smaggr_class = {.name = "SMAGGR",
                               .apply = precon_smaggr_apply,
                               .apply_trans = precon_smaggr_apply,
                               .create = precon_smaggr_create,
                               .setup = precon_smaggr_setup,
                               .free = precon_smaggr_free,
                               .iparam = {5}};

precon_t* precon_smaggr_create() { return create_slot<SmaggrCycle>(smaggr_class); }
int precon_smaggr_setup(precon_t* self, smat* A) { return setup_slot<SmaggrCycle>(self, A); }
vec* precon_smaggr_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<SmaggrCycle>(x, self, b); }
void precon_smaggr_free(precon_t* self) { free_slot<SmaggrCycle>(self); }

precon_t* precon_smaggr_create_param(int block_size, int max_levels, int coarse_limit, double sparsify_fact,
                                     double sparsify_base, double omega, int pre_smooth, int pst_smooth) {
  return create_slot<SmaggrCycle>(smaggr_class, [&](precon_t& self) {
    // The object is a wrapper here, so the hierarchy has to be taken out of it; for AML and AMG
    // the object is the hierarchy already.
    OneCycle& ml = object_of<SmaggrCycle>(&self).hierarchy;
    ml.set_shape(max_levels, coarse_limit, pre_smooth, pst_smooth);
    ml.param->sparsify_fact = sparsify_fact;
    ml.param->sparsify_base = sparsify_base;
    ml.param->omega = omega;
    // Kept in M instead of the hierarchy, because setup reads the block size from there.
    self.iparam[0] = block_size;
  });
}
