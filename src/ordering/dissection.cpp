#include "ordering/dissection.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>

#include "base/failure.hpp"
#include "ordering/cuthill_mckee.hpp"
#include "ordering/minimum_degree.hpp"
#include "ordering/named_arrays.hpp"
#include "ordering/node_bisection.hpp"
#include "ordering/reduction.hpp"

namespace tessolv {
namespace {

constexpr Index smallest_task = 600;         // vertices; smaller pieces stay with the thread that cut them off
constexpr Index smallest_for_a_team = 2000;  // vertices
constexpr Index largest_component_leaf = 199;
constexpr int deepest_threaded_subtrees = 7;

// Orders a graph in which a vertex takes as many consecutive positions as it weighs.
class Dissection {
 public:
  // first_position is indexed by the labels of the graph. The pool holds the scratch of every thread and the graphs of
  // the pieces, and outlives them.
  Dissection(const DissectionPolicy& policy, std::span<Index> first_position, NDTimers& timers, ArenaPool& pool)
      : policy_(policy), first_position_(first_position), timers_(timers), pool_(pool) {}

  // Returns the subtrees.
  std::vector<Range> run(Subgraph graph, int threads) {
    TaskTeam::run(graph.nvtxs() < smallest_for_a_team ? 1 : threads, [&](TaskTeam& team) {
      for (int thread = 0; thread < team.size(); ++thread) workers_.emplace_back(pool_);
      const Index end = graph.total_weight();
      MlevelNestedDissection_tessolv(team, {std::move(graph), end});
    });
    std::ranges::sort(subtrees_, {}, &Range::first);
    return subtrees_;
  }

 private:
  struct Piece {
    Subgraph graph;
    Index range_end = 0;  // one past its last position
    int depth = 0;
    Offset node = 0;  // in the separator tree; all nodes beyond policy_.tree share a number

    Index range_start() const { return range_end - graph.total_weight(); }
  };

  struct alignas(64) Worker {
    explicit Worker(ArenaPool& pool) : arena(pool) {}
    Arena arena;
    MinimumDegree minimum_degree;
  };

  bool by_components() const { return (policy_.options.order_flags & NDOptions::components_flag) != 0; }
  Offset tree_nodes() const { return std::ssize(policy_.tree) / 4; }

  bool is_leaf(const Piece& piece) const {
    if (piece.depth == 0 && (policy_.always_bisect_top || by_components())) return false;
    return piece.graph.nvtxs() <= (by_components() ? largest_component_leaf : policy_.leaf_size);
  }

  // One task: the piece, its first child, the first child of that and so on, and all of their descendants that are
  // not worth a task of their own. An explicit stack holds them, because nothing bounds the depth of the tree of an
  // awkward graph.
  void MlevelNestedDissection_tessolv(TaskTeam& team, Piece first) {
    Worker& worker = workers_[team.thread()];
    const NDContext context{policy_.options, policy_.imbalance, worker.arena, team, timers_};
    std::vector<Piece> waiting;
    waiting.push_back(std::move(first));
    while (!waiting.empty()) {
      const Piece piece = std::move(waiting.back());
      waiting.pop_back();
      std::vector<Piece> children = order_top(context, worker, piece);
      // The first child stays with this thread, which goes on with it while its graph is fresh in the caches, and
      // fewer graphs wait for a free thread.
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (team.size() == 1 || child->graph.nvtxs() < smallest_task || child + 1 == children.rend()) {
          waiting.push_back(std::move(*child));
        } else {
          team.spawn(std::move(*child),
                     [this, &team](Piece piece) { MlevelNestedDissection_tessolv(team, std::move(piece)); });
        }
      }
    }
  }

  // Numbers a leaf, or else a separator; returns what remains, from the highest positions down.
  std::vector<Piece> order_top(const NDContext& context, Worker& worker, const Piece& piece) {
    if (piece.graph.nvtxs() == 0) return {};
    std::optional<std::vector<Piece>> children;
    if (!is_leaf(piece)) children = bisect(context, piece);
    if (!children) order_leaf(worker, piece);
    if (piece.depth == policy_.subtree_depth || (!children && piece.depth < policy_.subtree_depth)) {
      const std::lock_guard lock(subtrees_lock_);
      subtrees_.push_back({piece.range_start(), piece.range_end - 1});
    }
    return std::move(children).value_or(std::vector<Piece>{});
  }

  // Nothing if the bisection leaves the graph whole.
  std::optional<std::vector<Piece>> bisect(const NDContext& context, const Piece& piece) {
    const WeightedGraph graph = piece.graph.view();
    Arena& arena = context.arena;
    arena.allocate_memory(graph.nvtxs, graph.nedges);
    const Arena::Frame frame(arena);
    // The separator is kept below the scratch of its search, which the pool has back before the parts are cut out:
    // they take its place, and not memory that nobody has touched yet.
    const auto where = arena.take<Zone>(graph.nvtxs);
    std::span<Index> separator_list = arena.take<Index>(graph.nvtxs);
    Offset listed = 0;
    std::array<Index, 3> pwgts{};
    {
      const Arena::Frame search(arena);
      const Separator separator = MlevelNodeBisectionMultiple_tessolv(context, graph);
      std::ranges::copy(separator.where(), where.begin());
      listed = std::ranges::copy(separator.border_list(), separator_list.begin()).out - separator_list.begin();
      pwgts = separator.pwgts();
    }
    separator_list = arena.shorten_last(separator_list, listed);
    arena.give_back_unused();
    const auto [low, high, between] = pwgts;
    if (context.traces(Trace::separators)) std::printf("Nvtxs: %6d, [%6d %6d %6d]\n", graph.nvtxs, low, high, between);

    const auto split = by_components() ? METIS_SplitGraphOrderCC : SplitGraphOrder_tessolv;
    std::vector<Subgraph> parts = split(context, piece.graph, where);
    if (std::ranges::find(parts, graph.nvtxs, &Subgraph::nvtxs) != parts.end()) return std::nullopt;

    Index end = piece.range_end;
    for (const Index v : separator_list) first_position_[piece.graph.label()[v]] = end -= graph.vwgt[v];
    if (piece.node < tree_nodes() && !by_components())
      std::ranges::copy(std::array{end - high - low, end - high, end, piece.range_end - 1},
                        policy_.tree.begin() + static_cast<std::ptrdiff_t>(4 * piece.node));

    std::vector<Piece> children;
    Offset node = 2 * piece.node + 2;
    for (Subgraph& part : parts) {
      children.push_back({std::move(part), end, piece.depth + 1, std::clamp<Offset>(node--, 0, tree_nodes())});
      end = children.back().range_start();
    }
    return children;
  }

  void order_leaf(Worker& worker, const Piece& piece) {
    const Arena::Frame frame(worker.arena);
    const WeightedGraph graph = piece.graph.view();
    const auto perm = worker.arena.take<Index>(graph.nvtxs);
    if (policy_.minimum_degree_leaves || by_components()) {
      worker.minimum_degree.METIS_genmmd(piece.graph.pattern(), perm, worker.arena.take<Index>(graph.nvtxs));
    } else {
      metis_rcm_impl(piece.graph.pattern(), perm);
    }
    Index position = piece.range_start();
    for (const Index v : perm) {
      first_position_[piece.graph.label()[v]] = position;
      position += graph.vwgt[v];
    }
  }

  const DissectionPolicy& policy_;
  std::span<Index> first_position_;
  NDTimers& timers_;
  ArenaPool& pool_;
  std::deque<Worker> workers_;
  std::mutex subtrees_lock_;
  std::vector<Range> subtrees_;
};

// Prunes or compresses as the policy says, dissects what is left, and returns the subtrees. The graph that the
// dissection begins with comes from its pool too: once cut up, it leaves room there for the pieces, and not in the
// heap of the allocator, which might keep the pages.
std::vector<Range> reduce_and_dissect(const PatternView& graph, DissectionPolicy policy, int threads,
                                      std::span<Index> iperm, NDTimers& timers) {
  ArenaPool pool;
  NDOptions& options = policy.options;
  if (options.prune_factor > 0) {
    const auto factor = static_cast<float>(0.1 * options.prune_factor);
    return Dissection(policy, iperm, timers, pool).run(METIS_PruneGraph(graph, factor, iperm, &pool), threads);
  }

  std::optional<CompressedGraph> groups;
  if (policy.may_compress && (options.order_flags & NDOptions::compress_flag))
    groups = CompressGraph_tessolv(graph, threads, &pool);
  if (!groups) {
    options.order_flags &= ~NDOptions::compress_flag;
    return Dissection(policy, iperm, timers, pool).run(working_copy(graph, &pool), threads);
  }

  const Index count = groups->graph.nvtxs();
  if (Offset{2} * count < graph.rows) options.sep_trials = std::max(options.sep_trials, 2);
  std::vector<Index> first_position = named_vector<Index>("NodeND_tessolv_2: first_position", count);
  std::vector<Range> subtrees = Dissection(policy, first_position, timers, pool).run(std::move(groups->graph), threads);
  for (Index g = 0; g < count; ++g)
    for (Index k = groups->cptr[g]; k < groups->cptr[g + 1]; ++k) iperm[groups->cind[k]] = first_position[g]++;
  return subtrees;
}

}  // namespace

NDOptions NDOptions::from_words(const int* words) {
  if (words[0] == 0) return {};
  return {words[1], words[2], words[3], words[4], words[5], words[6], std::max(words[7], 1)};
}

DissectionPolicy default_policy(const NDOptions& options, int ndomains) {
  const auto depth = std::bit_width(static_cast<unsigned>(std::max(ndomains, 1) - 1));
  return {.options = options, .subtree_depth = static_cast<int>(depth)};
}

DissectionPolicy threaded_policy(const NDOptions& options, int ndomains) {
  DissectionPolicy policy = default_policy(options, ndomains);
  policy.options.prune_factor = 0;
  policy.always_bisect_top = false;
  policy.subtree_depth = std::min(policy.subtree_depth, deepest_threaded_subtrees);
  return policy;
}

Ordering NodeND_tessolv_2(const PatternView& graph, DissectionPolicy policy, int threads) {
  const Index n = graph.rows;
  if (n < 1) return {};
  if (policy.options.debug_bits != 0) threads = 1;  // the lines of a trace come in order, and the timers are shared

  NDTimers timers{};
  Ordering ordering{named_vector<Index>("NodeND_tessolv_2: perm", n),
                    named_vector<Index>("NodeND_tessolv_2: iperm", n)};
  {
    const Timed timed(policy.options, timers, NDTimer::total);
    ordering.ddist = reduce_and_dissect(graph, policy, threads, ordering.iperm, timers);
    if (ordering.ddist.empty() || (policy.options.order_flags & NDOptions::components_flag))
      ordering.ddist = {{0, n - 1}};
    for (Index v = 0; v < n; ++v) ordering.perm[ordering.iperm[v]] = v;
  }
  if (policy.options.debug_bits & static_cast<int>(Trace::timers)) print_timers(timers);
  return ordering;
}

Ordering METIS41TESSOLV_NodeND_tessolv(const PatternView& graph, const NDOptions& options, int ndomains, int threads) {
  return NodeND_tessolv_2(graph, default_policy(options, ndomains), threads);
}

Ordering METIS_NodeND_tessolv(const PatternView& graph, const NDOptions& options, int ndomains, int threads) {
  return NodeND_tessolv_2(graph, threaded_policy(options, ndomains), threads);
}

Ordering gepmetis_tessolv_(const PatternView& graph, int npart, bool threaded_entry, int threads) {
  Index longest = 1;
  for (Index v = 0; v < graph.rows; ++v) longest = std::max(longest, graph.length(v));
  const NDOptions options = longest < graph.rows / 8 ? NDOptions{} : dense_row_options;
  try {
    return (threaded_entry ? METIS_NodeND_tessolv : METIS41TESSOLV_NodeND_tessolv)(graph, options, npart, threads);
  } catch (const std::bad_alloc&) {
    throw Failure(Error::reordering, ordering_failed);
  }
}

}  // namespace tessolv
