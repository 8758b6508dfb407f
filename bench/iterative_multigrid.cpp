// The multigrid methods on plane Laplacians: the cycles that reduce the residual by 1e-8, and the time of each stage.
#include "ITEX/corelib/matrix/smat.hpp"
#include "measure.hpp"
#include "tessolv/itex/multigrid.h"

namespace tessolv::bench {
namespace {

using namespace itex;

constexpr double reduction = 1e-8;
constexpr int most_cycles = 500;

// Enough levels to leave the direct solver little to do.
constexpr int max_levels = 20, coarse_limit = 200;

struct Method {
  aml* (*create)();
  int (*set_up)(aml*, smat*);
  void (*cycle)(aml*, vec*, const vec*);
};

// AML needs smoothing to converge by itself. Its levels shrink slowly and fill in, so it keeps to five.
int set_up_aml(aml* ml, smat* A) {
  ml->max_levels = 5;
  ml->param->pre_smooth = ml->param->pst_smooth = 1;
  return aml_setup(ml, A);
}

const Method block_elimination{aml_new, set_up_aml, aml_solve};
const Method classical{amg_new, [](aml* ml, smat* A) { return amg_setup_matrix(ml, A, 1); },
                       [](aml* ml, vec* x, const vec* b) { amg_solve_rec(ml, 0, x, b, 0); }};
const Method aggregation{smaggr_new, [](aml* ml, smat* A) { return smaggr_setup_matrix(ml, A, 1); },
                         [](aml* ml, vec* x, const vec* b) { smaggr_solve_rec(ml, 0, x, b); }};

// The strength test compares squares, so at the default threshold of 0.08 no coupling of this stencil, at 1/16, is
// strong: the aggregates are pairs, and the prolongation is not smoothed. At 0.08² they all are.
int set_up_with_strong_couplings(aml* ml, smat* A) {
  ml->param->sparsify_fact *= ml->param->sparsify_fact;
  return aggregation.set_up(ml, A);
}
const Method strong_aggregation{smaggr_new, set_up_with_strong_couplings, aggregation.cycle};

void multigrid(benchmark::State& state, const Method& method) {
  const ScopedLogLevel quiet(silent_level);
  const auto side = static_cast<Index>(state.range(0));
  const test::Matrix a = test::stencil(11, test::grid(side, side), 4);
  const auto A = borrow_smat({a.n, a.n}, a.ia.data(), a.ja.data(), a.a.data());
  const VecPtr x = make_vec(a.n), b = make_vec(a.n), r = make_vec(a.n);
  std::ranges::fill(values(*b), 1.0);

  for (auto _ : state) {
    const Stopwatch watch;
    const Owned<aml, ReleaseWith<aml_free>> ml(method.create());
    ml->max_levels = max_levels;
    ml->coarse_limit = coarse_limit;
    if (!method.set_up(ml.get(), A.get())) return state.SkipWithError("the set-up failed");
    const double setup_seconds = watch.seconds();

    int cycles = 0;
    clear(*x);
    do {
      method.cycle(ml.get(), x.get(), b.get());
      residual(A->linop, *x, *b, *r);
    } while (++cycles < most_cycles && norm(*r) > reduction * norm(*b));

    state.counters["levels"] = ml->nlevels;
    state.counters["cycles"] = cycles;
    state.counters["residual"] = norm(*r) / norm(*b);
    state.counters["setup_s"] = setup_seconds;
    state.counters["solve_s"] = watch.seconds() - setup_seconds;
  }
}

void on_planes(benchmark::internal::Benchmark* family) {
  family->Arg(128)->Arg(256)->Arg(512)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(multigrid, AML, block_elimination)->Apply(on_planes);
BENCHMARK_CAPTURE(multigrid, AMG, classical)->Apply(on_planes);
BENCHMARK_CAPTURE(multigrid, SMAGGR, aggregation)->Apply(on_planes);
BENCHMARK_CAPTURE(multigrid, SMAGGR_strong, strong_aggregation)->Apply(on_planes);

}  // namespace
}  // namespace tessolv::bench
