// The three phases of the direct solver on generated problems, with the rate of dgemm beside them.
#include <functional>

#include "base/team.hpp"
#include "dense/blas.hpp"
#include "measure.hpp"

namespace tessolv::bench {
namespace {

using namespace test;
using benchmark::Counter;

// A row of the table below. The graph is held as a function, so it is generated only when
// time_phase calls it, not when the table is built.
struct Problem {
  std::string name;
  int type;
  std::function<Graph()> graph;
  Settings settings;
  std::vector<int> threads{1, 8};
};

// Joins vertex 0 to each of the others, so arrow(200000) has 199,999 edges and one vertex that
// touches them all.
Graph arrow(Index n) {
  Graph graph{n};
  for (Index leaf = 1; leaf < n; ++leaf) graph.edges.emplace_back(0, leaf);
  return graph;
}

auto plane(Index side) {
  return [=] { return grid(side, side); };
}
auto cube(Index side) {
  return [=] { return grid(side, side, side); };
}

// An empty {} keeps the default settings, and a last list replaces the thread counts 1 and 8. With
// four phases each, cube60 gives 16 cases and cube80 four.
const Problem problems[] = {
    {"tiny", 2, plane(10)},
    {"plane447", 2, plane(447)},
    {"arrow200000", 2, [] { return arrow(200000); }},
    {"plane1000", 2, plane(1000)},
    {"cube20", 2, cube(20)},
    {"cube40", 2, cube(40)},
    {"cube60", 2, cube(60), {}, {1, 2, 4, 8}},
    {"cube80", 2, cube(80), {}, {8}},
    {"cube100", 2, cube(100), {}, {8}},
    {"indefinite", -2, cube(40), {}, {8}},
    {"indefinite-single", -2, cube(40), {{29, 1}}, {8}},
    {"indefinite-matched", -2, cube(40), {{11, 1}, {13, 2}, {21, 1}}, {8}},
    {"unsymmetric", 11, cube(40), {}, {8}},
    {"complex-symmetric", 6, cube(40), {}, {8}},
    {"complex-unsymmetric", 13, cube(40), {}, {8}},
    {"minimum-degree", 2, cube(40), {{2, 0}}, {8}},
    {"constrained", 2, cube(40), {{2, 1}}, {8}},
};

// Sets up a solver that has run the phase `before`, then times the phase `timed`.
void time_phase(benchmark::State& state, const Problem& problem, int before, int timed, Index nb) {
  Solver solver(random_matrix(problem.type, problem.graph()), problem.settings);
  solver.iparam(3) = static_cast<int>(state.range(0));
  solver.iparam(8) = 0;
  solver.set_rhs(random_values(Offset{nb} * solver.matrix.n, solver.matrix.complex()));

  // Taken once the matrix and right-hand sides exist, so the peak shows what the solver adds, the
  // untimed phase included.
  const PeakMemory peak;
  if (before != 0) must_run(state, solver, before);
  for ([[maybe_unused]] auto repetition : state) must_run(state, solver, timed);

  if (timed == 11) state.counters["entries"] = solver.iparam(18);
  if (timed == 22) {
    // iparam(19) counts millions. The flag multiplies by the iterations and divides by the time:
    // 5000 over 10 iterations in 2 s gives 25e9 per second.
    state.counters["flops"] = Counter(solver.iparam(19) * 1e6, Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = peak.megabytes();
  }
}

// Every thread multiplies panels of its own: what a factorization could reach if it were nothing else.
void dgemm(benchmark::State& state) {
  constexpr Index height = 1536, width = 256, products = 16;
  const int threads = team_size(static_cast<int>(state.range(0)));
  // Each thread gets 512 columns of 1536 doubles, 6 MiB: the left half is read and the right half
  // receives the product, so the two never overlap.
  std::vector<std::vector<double>> panels(threads, std::vector<double>(std::size_t{2} * height * width, 1.0));
  for ([[maybe_unused]] auto repetition : state)
    run_team(threads, [&](int thread, int) {
      const DenseView<double> both(panels[thread].data(), height, 2 * width), a = both.column_range(0, width);
      for (Index k = 0; k < products; ++k)
        gemm<double>(1, Op::plain, a, Op::transpose, a.row_range(0, width), 0, both.column_range(width, width));
    });
  // Starting from 2.0 keeps the product in double: one thread already makes 3,221,225,472
  // operations, too many for 32 bits.
  state.counters["flops"] =
      Counter(2.0 * height * width * width * products * threads, Counter::kIsIterationInvariantRate);
}

// Rates need wall time, as the main thread's CPU time would leave out the work of the other
// threads.
void on_teams(benchmark::internal::Benchmark* entry, const std::vector<int>& teams) {
  entry->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);
  for (const int threads : teams) entry->Arg(threads);
}

// Runs during static initialization, and must stay below `problems`, which is initialized first
// because it is defined first.
[[maybe_unused]] const bool registered = [] {
  on_teams(benchmark::RegisterBenchmark("dgemm", dgemm), {1, 2, 4, 8});
  for (const Problem& problem : problems) {
    const auto add = [&](const std::string& phase, int before, int timed, Index nb) {
      const std::string name = problem.name + "/" + phase;
      on_teams(benchmark::RegisterBenchmark(name.c_str(), time_phase, problem, before, timed, nb), problem.threads);
    };
    add("analyse", 0, 11, 1);
    // Phase 12 leaves an analysis and a first factorization behind, so the timed 22 repeats only
    // the numerical work.
    add("factorize", 12, 22, 1);
    add("solve", 13, 33, 1);
    add("solve32", 13, 33, 32);
  }
  return true;
}();

}  // namespace
}  // namespace tessolv::bench
