/*
 * Maintains a vertex separator between two halves of a graph and makes it lighter or better
 * balanced by moving single vertices. METIS_Compute2WayNodePartitionParams must run first, because
 * it sets the graph, the zone weights, the list of separator vertices and their edegrees, which
 * the moves then only update. Projection repeats that computation on a finer graph. The refining
 * passes take vertices from gain queues, announce each move to a Pass, carry it out with move, and
 * finally let the Pass undo whatever came after the best point. Queues and scratch arrays live in
 * arena frames.
 */
#include "ordering/separator.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tessolv {
namespace {

// Stands in for a callback of move or enter that has nothing to do.
constexpr auto nothing = [](auto...) {};

// A bound on the magnitude of any gain, which lies between a vertex's weight and minus the weight of its neighbours.
// It is only exact in whether it passes the span of the bucket queue.
Index METIS_ComputeMaxNodeGain(const WeightedGraph& graph) {
  constexpr Index span = GainQueue::bucket_span;
  Index heaviest = 0, longest = 0;
  for (Index v = 0; v < graph.nvtxs; ++v) {
    heaviest = std::max(heaviest, graph.vwgt[v]);
    longest = std::max(longest, graph.degree(v));
  }
  // The 1 covers a graph without edges, where a gain is still as large as the vertex's weight.
  if (const Offset bound = Offset{heaviest} * std::max(longest, 1); bound <= span) return static_cast<Index>(bound);
  if (heaviest > span) return heaviest;
  for (Index v = 0; v < graph.nvtxs; ++v) {
    // Such a list cannot exceed the span. With a span of 100 and a heaviest vertex of 10, up to 10
    // neighbours weigh at most 100. The divisor is not zero, as a heaviest weight of 0 has already
    // returned above.
    if (graph.degree(v) <= span / heaviest) continue;
    Index around = 0;
    for (const Index u : graph.neighbours(v)) around += graph.vwgt[u];
    if (around > span) return around;
  }
  return span;
}

}  // namespace

// The moves of one pass, and the best point among them.
class Separator::Pass {
 public:
  // A vertex moves at most once, and so enters the separator at most twice.
  Pass(const NDContext& context, Separator& separator)
      : frame_(context.arena),
        separator_(separator),
        steps_(context.arena.take<Step>(separator.graph_.nvtxs)),
        pulled_list_(context.arena.take<Index>(Offset{2} * separator.graph_.nvtxs)),
        limit_(context.compressed() ? 5 * std::min(separator.nbnd_, 80) : 2 * std::min(separator.nbnd_, 150)),
        initial_weight_(separator.pwgts_[in_separator]),
        best_weight_(initial_weight_),
        best_difference_(std::abs(separator.pwgts_[low_half] - separator.pwgts_[high_half])) {}

  Index step() const { return step_; }
  // The number of moves a pass may make beyond its best one: five per separator vertex, at most
  // 400, for a compressed graph, and otherwise two per vertex, at most 300.
  Index limit() const { return limit_; }

  // Notes the move that is about to be made. False if the pass has gone uphill for long enough.
  bool begin_move(Index v, Zone to) {
    // Must run before the move, since it predicts the weights from the present gain. The other
    // half loses own - gain, the weight of the neighbours pulled out of it. With own 3 and gain 1,
    // a separator of 10 and halves of 20 and 24 become 9, 23 and 22.
    const auto& pwgts = separator_.pwgts_;
    const Zone other = opposite(to);
    const Index gain = separator_.gain(v, to), own = separator_.graph_.vwgt[v];
    const Index weight = pwgts[in_separator] - gain;
    const Index difference = std::abs(pwgts[to] + own - (pwgts[other] - (own - gain)));
    // At equal weight the better balance wins, and a full tie keeps the earlier point.
    if (weight < best_weight_ || (weight == best_weight_ && difference < best_difference_)) {
      best_weight_ = weight, best_difference_ = difference, best_step_ = step_;
    } else if (step_ - best_step_ > limit_) {
      return false;
    }
    // Where this move's pulled vertices will begin in the shared list; they end where those of the
    // next move begin.
    steps_[step_++] = {v, pulled_count_};
    return true;
  }

  void note_pulled(Index v) { pulled_list_[pulled_count_++] = v; }

  // Returns to the best point, and tells whether its separator is lighter than the first.
  bool finish(const NDContext& context) {
    // Moves are undone latest first, because take_back expects the state that its move left
    // behind. After five moves with the best at step 2, steps 4 and 3 are undone. A best step of
    // -1 undoes them all.
    while (--step_ > best_step_) {
      const auto [v, pulled_start] = steps_[step_];
      separator_.take_back(v, pulled_list_.subspan(pulled_start, pulled_count_ - pulled_start));
      pulled_count_ = pulled_start;
    }
    separator_.trace_end(context, "Minimum", 5, best_step_);
    // A separator of the same weight with better balance is kept, but does not count as progress.
    return best_weight_ < initial_weight_;
  }

 private:
  // One move, with the index in pulled_list_ of the first vertex that it pulled in.
  struct Step {
    Index vertex;
    std::uint32_t pulled_start;
  };

  // Declared before the spans, so that they are taken from the arena within this frame.
  Arena::Frame frame_;
  Separator& separator_;
  std::span<Step> steps_;
  std::span<Index> pulled_list_;
  std::uint32_t pulled_count_ = 0;
  Index step_ = 0, best_step_ = -1;
  Index limit_, initial_weight_, best_weight_, best_difference_;
};

Separator::Separator(Arena& arena, Index capacity)
    : members_(arena.take<Member>(capacity)), border_list_(arena.take<Index>(capacity)) {}

// Lists v, whose zone and the weights are the caller's business, and calls met(u) for its separator neighbours.
template <class Met>
inline void Separator::enter(Index v, Met met) {
  Index low = 0, high = 0;
  for (const Index u : graph_.neighbours(v)) {
    const Zone zone = where_[u];
    low += graph_.vwgt[u] * (zone == low_half);
    high += graph_.vwgt[u] * (zone == high_half);
    if (zone == in_separator) met(u);
  }
  // The position is stored so that leave can remove v without a search.
  members_[v] = {{low, high}, nbnd_};
  border_list_[nbnd_++] = v;
}

inline void Separator::leave(Index v, Zone to) {
  where_[v] = to;
  pwgts_[to] += graph_.vwgt[v];
  pwgts_[in_separator] -= graph_.vwgt[v];
  // The last entry fills the gap, so the list loses its ascending order with the first moves. If v
  // is itself the last entry, it is rewritten in place beyond the new end. The edegrees of v's
  // neighbours are left to the caller.
  const Index last = border_list_[--nbnd_];
  border_list_[members_[last].border_pos = members_[v].border_pos] = last;
}

// Calls lowered(u, by) when u's gain towards the other half falls, raised(u, by) when its gain towards `to` rises,
// and pulled(u) when u has entered the separator.
template <class Lowered, class Raised, class Pulled>
inline void Separator::move(Index v, Zone to, Lowered lowered, Raised raised, Pulled pulled) {
  const Zone other = opposite(to);
  const Index own = graph_.vwgt[v];
  // v changes zone first, so that the vertices pulled in below count it in their edegrees towards
  // its new half.
  leave(v, to);
  for (const Index u : graph_.neighbours(v)) {
    if (where_[u] == in_separator) {
      members_[u].edegrees[to] += own;
      lowered(u, own);
    } else if (where_[u] == other) {
      const Index weight = graph_.vwgt[u];
      where_[u] = in_separator;
      pwgts_[other] -= weight;
      pwgts_[in_separator] += weight;
      // Separator neighbours of u had counted it in the other half. This includes vertices pulled
      // in earlier by the same move, so raised can be called for a vertex after pulled was.
      enter(u, [&](Index w) {
        members_[w].edegrees[other] -= weight;
        raised(w, weight);
      });
      // Comes after enter, so the callback can already ask for the gain of u.
      pulled(u);
    }
  }
}

inline void Separator::take_back(Index v, std::span<const Index> pulled) {
  const Zone to = where_[v], other = opposite(to);
  const Index own = graph_.vwgt[v];
  where_[v] = in_separator;
  pwgts_[to] -= own;
  pwgts_[in_separator] += own;
  // The pulled vertices are still in the separator here, so v does not count them yet. The loop
  // below adds their weight to its edegrees as each goes back.
  enter(v, [&](Index u) { members_[u].edegrees[to] -= own; });
  for (const Index u : pulled) {
    const Index weight = graph_.vwgt[u];
    leave(u, other);
    for (const Index w : graph_.neighbours(u))
      if (where_[w] == in_separator) members_[w].edegrees[other] += weight;
  }
}

void Separator::METIS_Compute2WayNodePartitionParams(const WeightedGraph& graph, std::span<Zone> where) {
  graph_ = graph;
  where_ = where;
  nbnd_ = 0;
  Index low = 0, high = 0;
  for (Index v = 0; v < graph.nvtxs; ++v) {
    low += graph.vwgt[v] * (where[v] == low_half);
    high += graph.vwgt[v] * (where[v] == high_half);
  }
  // The separator gets what the halves leave over, so the three weights add up to the total.
  pwgts_ = {low, high, graph.total_weight - low - high};
  // Needs a finished where_, since enter reads the zones of all neighbours.
  for (Index v = 0; v < graph.nvtxs; ++v)
    if (where[v] == in_separator) enter(v, nothing);
}

void Separator::Project2WayNodePartition_tessolv(Arena& arena, const WeightedGraph& finer,
                                                 std::span<const Index> cmap) {
  const auto where = arena.take<Zone>(finer.nvtxs);
  // All vertices contracted into one take its zone. An edge between the halves of the finer graph
  // would need one in the coarse graph too, so the precondition of the next call holds.
  std::transform(cmap.begin(), cmap.end(), where.begin(), [coarse = where_](Index c) { return coarse[c]; });
  METIS_Compute2WayNodePartitionParams(finer, where);
}

GainQueue Separator::make_queue(Arena& arena) {
  // For a small graph the total weight serves as the bound, which saves the scan over the
  // vertices.
  const bool heap_anyway = graph_.nvtxs < GainQueue::fewest_for_buckets;
  return {arena, graph_.nvtxs, heap_anyway ? graph_.total_weight : METIS_ComputeMaxNodeGain(graph_)};
}

void Separator::fill(GainQueue& queue, Zone to) const {
  queue.reset();
  for (const Index v : border_list()) queue.insert(v, gain(v, to));
}

void Separator::METIS_FM_2WayNodeBalance(const NDContext& context) {
  const auto halves = [&] { return pwgts_[low_half] + pwgts_[high_half]; };
  const Index difference = std::abs(pwgts_[low_half] - pwgts_[high_half]);
  // With an imbalance of 1.5 and halves that weigh 100 together, a difference of 49 is left alone.
  if (difference < scaled(context.imbalance - 1.0, halves())) return;
  // So is a difference below three times the mean vertex weight.
  if (difference < Offset{3} * graph_.total_weight / graph_.nvtxs) return;

  trace_start(context, "", " [B]");
  const Arena::Frame frame(context.arena);
  const Zone to = lighter_half(), other = opposite(to);
  const auto taken = context.arena.take(graph_.nvtxs, false);
  GainQueue queue = make_queue(context.arena);
  fill(queue, to);
  Index step = 0;
  for (; !queue.empty(); ++step) {
    const Index v = queue.pop(), gained = gain(v, to);
    taken[v] = true;
    // Skips a vertex whose pulled neighbours would take the heavier half below the even share.
    // With halves of 60 and 40, pulling 15 leaves 45 < 50 and is refused, while pulling 8 leaves
    // 52. A refused vertex stays in the separator but not in the queue, hence the test of taken in
    // raised.
    if (pwgts_[other] - members_[v].edegrees[other] < halves() / 2) continue;
    const auto raised = [&](Index u, Index by) {
      if (!taken[u]) queue.add(u, by);
    };
    move(v, to, nothing, raised, [&](Index u) { queue.insert(u, gain(u, to)); });
    if (context.traces(Trace::moves))
      std::printf("Moved %6d to %3d, Gain: %3d, \t[%5d %5d %5d]\n", v, to, gained, pwgts_[0], pwgts_[1], pwgts_[2]);
    if (pwgts_[other] < pwgts_[to]) break;
  }
  trace_end(context, "Balanced", 4, step);
}

bool Separator::one_sided_pass(const NDContext& context, GainQueue& queue, Zone to) {
  const Offset heaviest = part_wgt_limit(context);
  Pass pass(context, *this);
  fill(queue, to);
  while (!queue.empty()) {
    const Index v = queue.pop(), gained = gain(v, to);
    // The weight is tested first, so a move that would overload the half is never recorded. Either
    // failure ends the pass.
    if (pwgts_[to] + graph_.vwgt[v] > heaviest || !pass.begin_move(v, to)) break;
    const auto pulled = [&](Index u) {
      pass.note_pulled(u);
      queue.insert(u, gain(u, to));
    };
    // No guard is needed in raised: each popped vertex has left the separator, and all that remain
    // there are queued.
    move(v, to, nothing, [&](Index u, Index by) { queue.add(u, by); }, pulled);
    if (context.traces(Trace::moves))
      std::printf("Moved %6d to %3d, Gain: %5d [%5d] \t[%5d %5d %5d] [%3d %2d]\n", v, to, gained, graph_.vwgt[v],
                  pwgts_[0], pwgts_[1], pwgts_[2], pass.step() - 1, pass.limit());
  }
  return pass.finish(context);
}

void Separator::METIS_FM_2WayNodeRefine_OneSided(const NDContext& context, int pass_count) {
  trace_start(context, "-N1", "");
  const Arena::Frame frame(context.arena);
  GainQueue queue = make_queue(context.arena);
  Zone to = lighter_half();
  // Stops only after an odd pass without progress, so that both halves have had their turn.
  for (int pass = 0; pass < pass_count; ++pass, to = opposite(to))
    if (!one_sided_pass(context, queue, to) && pass % 2 == 1) return;
}

// The half that takes the next move, given the best candidate for each; in_separator ends the pass.
Zone Separator::choose_half(const NDContext& context, std::array<Index, 2> tops, Zone on_tie, bool by_weight) const {
  const bool both = tops[low_half] != none && tops[high_half] != none;
  Zone to = tops[low_half] == none ? high_half : low_half;
  if (both) {
    const Index low_gain = gain(tops[low_half], low_half), high_gain = gain(tops[high_half], high_half);
    to = low_gain > high_gain ? low_half : high_gain > low_gain ? high_half : on_tie;
  }
  // With unequal weights the lighter half is chosen even if it has no candidate, which then ends
  // the pass. Gains decide only between halves of equal weight that both have one.
  if (by_weight && (!both || pwgts_[low_half] != pwgts_[high_half])) to = lighter_half();
  if (tops[to] == none) return in_separator;
  if (by_weight || pwgts_[to] + graph_.vwgt[tops[to]] <= part_wgt_limit(context)) return to;
  // The preferred half would pass its limit, so the move goes to the other one if that has a
  // candidate.
  return both ? opposite(to) : in_separator;
}

bool Separator::two_sided_pass(const NDContext& context, std::array<GainQueue, 2>& queues, Zone on_tie,
                               bool by_weight) {
  Pass pass(context, *this);
  // Whether a vertex may still move to each half. One that is pulled in may only follow the move that pulled it.
  const auto may_go = context.arena.take(graph_.nvtxs, std::array{true, true});
  for (const Zone half : {low_half, high_half}) fill(queues[half], half);
  while (true) {
    const std::array tops{queues[low_half].top(), queues[high_half].top()};
    const Zone to = choose_half(context, tops, on_tie, by_weight), other = opposite(to);
    if (to == in_separator) break;
    const Index v = queues[to].pop(), rival = tops[other];
    const Index gained = gain(v, to), rival_gain = rival == none ? 0 : gain(rival, other);
    // A separator vertex may be queued for both halves. It must leave the other queue too, or it
    // could be chosen again after it has left the separator.
    if (may_go[v][other]) queues[other].erase(v);
    if (!pass.begin_move(v, to)) break;
    // A later move may pull v back in. It then stays out of the queues, which keeps each vertex to
    // one move a pass.
    may_go[v] = {false, false};
    const auto lowered = [&](Index u, Index by) {
      if (may_go[u][other]) queues[other].add(u, -by);
    };
    const auto raised = [&](Index u, Index by) {
      if (may_go[u][to]) queues[to].add(u, by);
    };
    move(v, to, lowered, raised, [&](Index u) {
      pass.note_pulled(u);
      // u came from the other half and may not return there, so it is queued for one half at most,
      // and the guards above skip the queue it is not in.
      may_go[u][other] = false;
      if (may_go[u][to]) queues[to].insert(u, gain(u, to));
    });
    if (context.traces(Trace::moves))
      std::printf("Moved %6d to %3d, Gain: %5d [%5d] [%4d %4d] \t[%5d %5d %5d]\n", v, to, gained, rival_gain,
                  graph_.vwgt[v], rival == none ? 0 : graph_.vwgt[rival], pwgts_[0], pwgts_[1], pwgts_[2]);
  }
  return pass.finish(context);
}

void Separator::refine_two_sided(const NDContext& context, int pass_count, bool by_weight) {
  trace_start(context, "", "");
  const Arena::Frame frame(context.arena);
  std::array queues{make_queue(context.arena), make_queue(context.arena)};
  // Ties favour the halves in turn. The first pass that finds no lighter separator ends the
  // refinement.
  for (int pass = 0; pass < pass_count; ++pass)
    if (!two_sided_pass(context, queues, pass % 2 == 0 ? low_half : high_half, by_weight)) return;
}

void Separator::trace_start(const NDContext& context, const char* variant, const char* suffix) const {
  if (!context.traces(Trace::refinement)) return;
  std::printf("Partitions%s: [%6d %6d] Nv-Nb[%6d %6d]. ISep: %6d%s\n", variant, pwgts_[0], pwgts_[1], graph_.nvtxs,
              nbnd_, pwgts_[2], suffix);
}

void Separator::trace_end(const NDContext& context, const char* title, int width, Index step) const {
  if (!context.traces(Trace::refinement)) return;
  std::printf("\t%s sep: %6d at %*d, PWGTS: [%6d %6d], NBND: %6d\n", title, pwgts_[2], width, step, pwgts_[0],
              pwgts_[1], nbnd_);
}

}  // namespace tessolv
