// A whole solve of the 64³ Laplacian on one thread, by the iterative path and by the direct solver.
#include "measure.hpp"
#include "tessolv/itex/driver.h"

namespace tessolv::bench {
namespace {

using namespace test;

void whole_solve(benchmark::State& state, const Settings& settings) {
  Solver solver(stencil(2, grid(64, 64, 64), 6), settings);
  const PeakMemory peak;
  for ([[maybe_unused]] auto repetition : state) {
    must_run(state, solver, 13);
    must_run(state, solver, -1);
  }
  state.counters["peak_MB"] = peak.megabytes();
  state.counters["entries"] = solver.iparam(18);
  state.counters["error"] = solver.backward_error();
  if (solver.iparam(49) == 1) state.counters["steps"] = itexInfo.iterations;
}

const Settings multilevel{{49, 1}, {40, 4}, {41, 1}, {42, -2}, {44, 50}, {45, -2}, {46, -8}, {47, 1}};

BENCHMARK_CAPTURE(whole_solve, cube64_iterative, multilevel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(whole_solve, cube64_direct, {})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessolv::bench
