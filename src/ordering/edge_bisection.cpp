#include "ordering/edge_bisection.hpp"

#include <algorithm>
#include <bit>

namespace tessolv {
namespace {

constexpr int first_bisection_passes = 4;

// The vertices that a search has not reached. A graph of many components asks for the k-th of them once for each, so
// from the first such question on they are counted in a Fenwick tree.
class UntouchedVertices {
 public:
  UntouchedVertices(Arena& arena, Index n) : touched_(arena.take(n, false)), tree_(arena.take<Index>(n)), left_(n) {}

  Index count() const { return left_; }
  bool contains(Index v) const { return !touched_[v]; }

  void touch(Index v) {
    touched_[v] = true;
    --left_;
    if (counting_)
      for (std::size_t i = v; i < tree_.size(); i |= i + 1) --tree_[i];
  }

  Index kth(Index k) {
    if (!counting_) start_counting();
    std::size_t passed = 0;
    for (std::size_t step = std::bit_floor(tree_.size()); step > 0; step /= 2) {
      if (passed + step > tree_.size() || tree_[passed + step - 1] > k) continue;
      passed += step;
      k -= tree_[passed - 1];
    }
    return static_cast<Index>(passed);
  }

 private:
  void start_counting() {
    counting_ = true;
    std::transform(touched_.begin(), touched_.end(), tree_.begin(), [](bool touched) { return !touched; });
    for (std::size_t i = 0; i < tree_.size(); ++i)
      if (const std::size_t parent = i | (i + 1); parent < tree_.size()) tree_[parent] += tree_[i];
  }

  std::span<bool> touched_;
  std::span<Index> tree_;  // tree_[i] counts the untouched among the vertices i & (i + 1) to i
  Index left_;
  bool counting_ = false;
};

// Moves vertices to the low half in breadth-first order until the high half is light enough, but never too light.
void grow_low_half(const NDContext& context, const WeightedGraph& graph, Index target, std::span<Zone> where) {
  const Arena::Frame frame(context.arena);
  const Offset heaviest = scaled(context.imbalance, target), lightest = scaled(1.0 / context.imbalance, target);
  UntouchedVertices untouched(context.arena, graph.nvtxs);
  const auto queue = context.arena.take<Index>(graph.nvtxs);
  Index head = 0, tail = 0, weight = graph.total_weight;
  const auto reach = [&](Index v) { untouched.touch(queue[tail++] = v); };

  reach(fixed_choice(graph.nvtxs));
  for (bool draining = false;;) {
    if (head == tail) {
      if (draining || untouched.count() == 0) return;
      reach(untouched.kth(fixed_choice(untouched.count())));
    }
    const Index v = queue[head++];
    draining = weight - graph.vwgt[v] < lightest;
    if (draining) continue;
    where[v] = low_half;
    weight -= graph.vwgt[v];
    if (weight <= heaviest) return;
    for (const Index u : graph.neighbours(v))
      if (untouched.contains(u)) reach(u);
  }
}

EdgeBisection improved(const NDContext& context, const WeightedGraph& graph, std::span<Zone> where,
                       TargetWeights tpwgts) {
  EdgeBisection bisection(context, graph, where, tpwgts);
  bisection.METIS_Balance2Way();
  bisection.METIS_FM_2WayEdgeRefine(first_bisection_passes);
  return bisection;
}

}  // namespace

EdgeBisection::EdgeBisection(const NDContext& context, const WeightedGraph& graph, std::span<Zone> where,
                             TargetWeights tpwgts)
    : context_(context),
      graph_(graph),
      tpwgts_(tpwgts),
      where_(where),
      vertices_(context.arena.take<Vertex>(graph.nvtxs)),
      border_list_(context.arena.take<Index>(graph.nvtxs)) {
  for (Index v = 0; v < graph.nvtxs; ++v) {
    Index wdegree = 0, external = 0;
    for (Index k = graph.xadj[v]; k < graph.xend[v]; ++k) {
      wdegree += graph.edge_weight(k);
      external += graph.edge_weight(k) * (where[graph.adjncy[k]] != where[v]);
    }
    vertices_[v] = {wdegree - external, external, none};
    update_border(v);
    pwgts_[where[v]] += graph.vwgt[v];
    mincut_ += external;
    top_gain_ = std::max(top_gain_, wdegree);
  }
  mincut_ /= 2;
}

inline void EdgeBisection::update_border(Index v) {
  Vertex& vertex = vertices_[v];
  const bool belongs = vertex.ex_wgt > 0 || vertex.in_wgt == 0;
  if (belongs == on_border(v)) return;
  if (belongs) {
    vertex.border_pos = nbnd_;
    border_list_[nbnd_++] = v;
  } else {
    const Index last = border_list_[--nbnd_];
    border_list_[vertices_[last].border_pos = vertex.border_pos] = last;
    vertex.border_pos = none;
  }
}

// Puts v in the other half, and calls changed(u, whether u was on the border, change of gain) for each neighbour.
template <class Changed>
void EdgeBisection::move(Index v, Changed changed) {
  const Zone from = where_[v], to = opposite(from);
  where_[v] = to;
  pwgts_[from] -= graph_.vwgt[v];
  pwgts_[to] += graph_.vwgt[v];
  mincut_ -= gain(v);
  std::swap(vertices_[v].in_wgt, vertices_[v].ex_wgt);
  update_border(v);
  for (Index k = graph_.xadj[v], end = graph_.xend[v]; k < end; ++k) {
    const Index u = graph_.adjncy[k];
    const Index inward = where_[u] == to ? graph_.edge_weight(k) : -graph_.edge_weight(k);
    const bool was_on_border = on_border(u);
    vertices_[u].in_wgt += inward;
    vertices_[u].ex_wgt -= inward;
    update_border(u);
    changed(u, was_on_border, -2 * inward);
  }
}

// For a queue that holds vertices only while they are on the border.
inline void EdgeBisection::requeue(GainQueue& queue, Index v, bool was_on_border, Index change) const {
  if (was_on_border) return on_border(v) ? queue.add(v, change) : queue.erase(v);
  if (on_border(v)) queue.insert(v, gain(v));
}

// Moves the best vertices of the heavy half until the light one would pass its target: those on the border
// (METIS_Bnd2WayBalance) or, if there is no border, any (METIS_General2WayBalance).
void EdgeBisection::METIS_Balance2Way() {
  const Index n = graph_.nvtxs, excess = off_target();
  if (excess < Offset{3} * graph_.total_weight / n) return;
  const Zone from = pwgts_[0] < tpwgts_[0] ? high_half : low_half, to = opposite(from);
  if (pwgts_[from] < scaled(context_.imbalance, tpwgts_[from])) return;

  const Arena::Frame frame(context_.arena);
  GainQueue queue(context_.arena, n, top_gain_);
  const auto may_move = [&](Index v) { return where_[v] == from && graph_.vwgt[v] <= excess; };
  const bool border_only = nbnd_ > 0;
  for (Index k = 0; k < (border_only ? nbnd_ : n); ++k)
    if (const Index v = border_only ? border_list_[k] : k; may_move(v)) queue.insert(v, gain(v));

  for (Index v = queue.pop(); v != none && pwgts_[to] + graph_.vwgt[v] <= tpwgts_[to]; v = queue.pop())
    move(v, [&](Index u, bool was_on_border, Index change) {
      if (may_move(u)) border_only ? requeue(queue, u, was_on_border, change) : queue.add(u, change);
    });
}

// Moves each border vertex at most once, always out of the heavier half, and returns to the best bisection seen.
// Tells whether that has a lighter cut.
bool EdgeBisection::refinement_pass(std::array<GainQueue, 2>& queues, Offset worst_balance) {
  const Arena::Frame frame(context_.arena);
  const Index n = graph_.nvtxs, limit = std::clamp(n / 100, 15, 100), initial_cut = mincut_;
  const auto moved = context_.arena.take(n, false);
  const auto swaps = context_.arena.take<Index>(n);
  for (GainQueue& queue : queues) queue.reset();
  for (const Index v : border()) queues[where_[v]].insert(v, gain(v));

  Index best_cut = mincut_, best_balance = off_target(), best_step = -1, step = 0;
  for (; step < n; ++step) {
    const Zone from = tpwgts_[0] - pwgts_[0] < tpwgts_[1] - pwgts_[1] ? low_half : high_half;
    const Index v = queues[from].pop();
    if (v == none) break;
    const Index cut = mincut_ - gain(v);
    const Index balance = std::abs(tpwgts_[from] - (pwgts_[from] - graph_.vwgt[v]));
    if ((cut < best_cut && balance <= worst_balance) || (cut == best_cut && balance < best_balance)) {
      best_cut = cut, best_balance = balance, best_step = step;
    } else if (step - best_step > limit) {
      break;
    }
    moved[v] = true;
    swaps[step] = v;
    move(v, [&](Index u, bool was_on_border, Index change) {
      if (!moved[u]) requeue(queues[where_[u]], u, was_on_border, change);
    });
  }
  while (--step > best_step) move(swaps[step], [](Index, bool, Index) {});
  return mincut_ < initial_cut;
}

void EdgeBisection::METIS_FM_2WayEdgeRefine(int pass_count) {
  const Arena::Frame frame(context_.arena);
  const Index n = graph_.nvtxs;
  std::array queues{GainQueue(context_.arena, n, top_gain_), GainQueue(context_.arena, n, top_gain_)};
  const Offset worst_balance = off_target() + Offset{2} * graph_.total_weight / n;
  for (int pass = 0; pass < pass_count; ++pass)
    if (!refinement_pass(queues, worst_balance)) return;
}

EdgeBisection GrowBisection_tessolv(const NDContext& context, const WeightedGraph& graph, TargetWeights tpwgts) {
  const auto where = context.arena.take(graph.nvtxs, high_half);
  grow_low_half(context, graph, tpwgts[high_half], where);
  return improved(context, graph, where, tpwgts);
}

EdgeBisection METIS_RandomBisection(const NDContext& context, const WeightedGraph& graph, TargetWeights tpwgts) {
  const Offset heaviest = scaled(context.imbalance, tpwgts[low_half]);
  const Offset lightest = scaled(1.0 / context.imbalance, tpwgts[low_half]);
  const auto where = context.arena.take(graph.nvtxs, high_half);
  Index weight = 0;
  for (Index v = 0; v < graph.nvtxs && weight <= lightest; ++v) {
    if (weight + graph.vwgt[v] >= heaviest) continue;
    where[v] = low_half;
    weight += graph.vwgt[v];
  }
  const EdgeBisection filled = improved(context, graph, where, tpwgts);
  // The last trial leaves it to the balancing to fill the low half.
  const EdgeBisection drawn = improved(context, graph, context.arena.take(graph.nvtxs, high_half), tpwgts);
  return drawn.mincut() < filled.mincut() ? drawn : filled;
}

}  // namespace tessolv
