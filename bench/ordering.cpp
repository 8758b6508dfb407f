// The default ordering of the analysis on its own, through its C entry, with the memory that it adds to the graph's.
#include "tessolv/ordering.h"
#include "base/team.hpp"
#include "measure.hpp"
#include "ordering/graphs.hpp"

namespace tessolv::bench {
namespace {

using namespace test;

void dissection(benchmark::State& state, Index side) {
  const Pattern graph = lists_of(grid(side, side, side));
  const int n = graph.rows(), numflag = 0, ndomains = 8, options[8]{};
  std::vector<int> perm(n), iperm(n), ddist(2 * ndomains);
  int npart = 0, err = 0;
  const TeamLimit team(static_cast<int>(state.range(0)));

  const PeakMemory peak;
  for ([[maybe_unused]] auto repetition : state) {
    METIS41TESSOLV_NodeND_tessolv(&n, graph.ia.data(), graph.ja.data(), &numflag, options, perm.data(), iperm.data(),
                                  &ndomains, ddist.data(), &npart, &err);
    if (err != 0) state.SkipWithError("out of memory");
  }
  state.counters["peak_MB"] = peak.megabytes();
}

BENCHMARK_CAPTURE(dissection, cube100, 100)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessolv::bench
