// The Krylov methods' cheapest steps: the Laplacian of a cube with the diagonal preconditioner, where the vector
// arithmetic of a step weighs as much as its product. The time of one step, and the steps to a residual of 1e-10.
#include "ITEX/corelib/matrix/smat.hpp"
#include "ITEX/corelib/precon/precon.hpp"
#include "measure.hpp"
#include "tessolv/itex/precon_simple.h"
#include "tessolv/itex/solver.h"

namespace tessolv::bench {
namespace {

using namespace itex;

void krylov(benchmark::State& state, solver_entry* solve) {
  const ScopedLogLevel quiet(silent_level);
  const auto side = static_cast<Index>(state.range(0));
  const test::Matrix a = test::stencil(11, test::grid(side, side, side), 6);
  const auto A = borrow_smat({a.n, a.n}, a.ia.data(), a.ja.data(), a.a.data());
  const PreconPtr M = adopt(precon_diag_create());
  if (!precon_diag_setup(M.get(), A.get())) return state.SkipWithError("the set-up failed");
  const VecPtr x = make_vec(a.n), b = make_vec(a.n);
  std::ranges::fill(values(*b), 1.0);

  solver report{};
  for (auto _ : state) {
    clear(*x);
    solve(A.get(), x.get(), b.get(), M.get(), 2000, 1e-10, &report);
  }
  state.counters["steps"] = report.iterations;
  state.counters["residual"] = report.rel_residual;
  state.counters["seconds_per_step"] = benchmark::Counter(double(state.iterations()) * report.iterations,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void on_cubes(benchmark::internal::Benchmark* family) {
  family->ArgName("side")->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The CI runs those with "tiny" in their names.
void tiny(benchmark::internal::Benchmark* family) { family->ArgName("side")->Arg(6)->Unit(benchmark::kMicrosecond); }

BENCHMARK_CAPTURE(krylov, PCG, solve_pcg)->Apply(on_cubes);
BENCHMARK_CAPTURE(krylov, MINRES, solve_minres)->Apply(on_cubes);
BENCHMARK_CAPTURE(krylov, BICGSTAB, solve_bicgstab)->Apply(on_cubes);
BENCHMARK_CAPTURE(krylov, SQMR, solve_sqmr)->Apply(on_cubes);
BENCHMARK_CAPTURE(krylov, PCG_tiny, solve_pcg)->Apply(tiny);
BENCHMARK_CAPTURE(krylov, SQMR_tiny, solve_sqmr)->Apply(tiny);

}  // namespace
}  // namespace tessolv::bench
