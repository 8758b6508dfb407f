#include "ordering/minimum_degree.hpp"

#include <algorithm>
#include <utility>

#include "ordering/named_arrays.hpp"

namespace tessolv {
namespace {

template <class Visit>
void drain(std::vector<Index>& stack, Visit visit) {
  for (; !stack.empty(); stack.pop_back()) visit(stack.back());
}

}  // namespace

// Visits the list of a node or an element. Each entry is read just before its visit, which may overwrite those behind.
template <class Visit>
void MinimumDegree::for_each_entry(Index v, Visit visit) {
  for (Index k = nodes_[v].start, end = nodes_[v + 1].start; k < end;) {
    const Index entry = lists_[k++];
    if (entry > 0) {
      visit(entry);
    } else if (entry < 0) {
      k = nodes_[-entry].start;
      end = nodes_[-entry + 1].start;
    } else {
      return;
    }
  }
}

void MinimumDegree::push(Index v, Index bucket) {
  const Index next = std::exchange(heads_[bucket], v);
  nodes_[v].forward = next;
  nodes_[v].backward = -bucket;
  if (next != 0) nodes_[next].backward = v;
  least_bucket_ = std::min(least_bucket_, bucket);
}

void MinimumDegree::unlink(Index v) {
  const Index next = nodes_[v].forward, previous = nodes_[v].backward;
  if (next != 0) nodes_[next].backward = previous;
  (previous > 0 ? nodes_[previous].forward : heads_[-previous]) = next;
}

void MinimumDegree::merge(Index v, Index representative) {
  Node& node = nodes_[v];
  nodes_[representative].size += std::exchange(node.size, 0);
  node.mark = retired;
  node.forward = -representative;
  node.backward = dormant;
}

// A node is marked if its mark is at least the tag, so marks are cleared only when the tags run out.
void MinimumDegree::reserve_tags(Index count) {
  if (tag_ < retired - count) return;
  tag_ = 0;
  for (Node& node : nodes_) {
    if (node.mark != retired) node.mark = 0;
  }
}

// The order of release. A held node is one of `held_back` with a neighbour; an isolated one is numbered at the start
// like any other. Until every free node is numbered, a held node is never chosen, never merged with another and never
// outmatched, and its degree is not kept: an elimination that reaches it only puts the new element in place of the
// neighbours that the element took in. Then, without `release`, the held nodes take the last positions in the order
// in which held_back lists them. With `release`, they become free one by one in ascending order, each with the
// external degree that its list now gives, at the front of that degree's bucket; from there the elimination goes on as
// for any graph. The first of them to go is thus the highest of least degree, and indistinguishable ones may now
// merge.
void MinimumDegree::order(PatternView graph, Rules rules, std::span<const Index> held_back, bool release,
                          std::span<Index> perm, std::span<Index> invp) {
  if (graph.rows < 1) return;
  rules_ = rules;
  mmdint_tessolv_(graph, held_back);

  const auto still_held = [&](Index node) { return nodes_[node + 1].held; };
  eliminate_all_but(static_cast<Index>(std::ranges::count_if(held_back, still_held)));
  if (!release) {
    for (const Index node : held_back) {
      if (still_held(node)) nodes_[node + 1].forward = -++numbered_;
    }
  } else if (numbered_ < n_) {
    release_held_nodes();
    eliminate_all_but(0);
  }
  mmdnum_tessolv_(perm, invp);
}

// Copies the graph, fills the buckets and numbers the nodes of the first, whose elimination would cause no fill.
void MinimumDegree::mmdint_tessolv_(PatternView graph, std::span<const Index> held_back) {
  n_ = graph.rows;
  numbered_ = tag_ = 0;
  least_bucket_ = 1;
  named_array("MinimumDegree: lists", graph.entries() * Offset{sizeof(Index)}, [&] { lists_.resize(graph.entries()); });
  for (Index k = 0; k < graph.entries(); ++k) lists_[k] = graph.column(k) + 1;
  named_array("MinimumDegree: nodes", (n_ + Offset{2}) * Offset{sizeof(Node)}, [&] { nodes_.assign(n_ + 2, Node{}); });
  for (Index v = 1; v <= n_ + 1; ++v) nodes_[v].start = graph.begin(v - 1);
  for (const Index node : held_back) nodes_[node + 1].held = graph.length(node) > 0;
  for (auto* stack : {&step_, &absorbed_, &two_entries_, &more_entries_}) stack->clear();

  const Offset buckets = n_ + Offset{rules_.delta} + 1;
  named_array("MinimumDegree: heads", buckets * Offset{sizeof(Index)}, [&] { heads_.assign(buckets, 0); });
  for (Index v = 1; v <= n_; ++v) {
    if (!nodes_[v].held) push(v, std::max(1, graph.length(v - 1) + rules_.bucket_lift));
  }
  for (Index v = std::exchange(heads_[1], 0); v != 0;) {
    nodes_[v].mark = retired;
    v = std::exchange(nodes_[v].forward, -++numbered_);
  }
}

// Each step eliminates independent nodes of about the least degree, and only then updates their neighbours' degrees.
void MinimumDegree::eliminate_all_but(Index remainder) {
  while (numbered_ < n_ - remainder) {
    while (heads_[least_bucket_] == 0) ++least_bucket_;
    for (const Index limit = least_bucket_ + rules_.delta; least_bucket_ <= limit; ++least_bucket_) {
      while (const Index v = heads_[least_bucket_]) {
        unlink(v);
        nodes_[v].forward = -(numbered_ + 1);
        if (numbered_ + nodes_[v].size < n_) pmmdelm_tessolv_(v);
        numbered_ += nodes_[v].size;
        if (numbered_ == n_) return;
        step_.push_back(v);
      }
    }
    drain(step_, [&](Index element) { mmdupd_tessolv_(element); });
  }
}

void MinimumDegree::pmmdelm_tessolv_(Index v) {
  reserve_tags(1);
  nodes_[v].mark = ++tag_;
  form_element(v);
  for_each_entry(v, [&](Index member) { attach(member, v); });
}

// Replaces the list of v by all that v reaches, and marks those nodes and the elements that v absorbs. The new list
// is no longer than the lists it is made of, so it overflows into their space behind the point of reading.
void MinimumDegree::form_element(Index v) {
  const Index tag = tag_;
  Index next = nodes_[v].start, last = nodes_[v + 1].start - 1;
  for_each_entry(v, [&](Index u) {
    if (nodes_[u].mark >= tag) return;
    nodes_[u].mark = tag;
    if (is_element(u)) {
      absorbed_.push_back(u);
    } else {
      lists_[next++] = u;
    }
  });
  drain(absorbed_, [&](Index element) {
    lists_[last] = -element;
    for_each_entry(element, [&](Index u) {
      if (nodes_[u].mark >= tag || is_element(u)) return;
      nodes_[u].mark = tag;
      while (next >= last) {
        const Index space = -lists_[last];
        next = nodes_[space].start;
        last = nodes_[space + 1].start - 1;
      }
      lists_[next++] = u;
    });
  });
  if (next <= last) lists_[next] = 0;
}

// The new element takes the place of the member's marked entries. A member with no others is eliminated with it.
void MinimumDegree::attach(Index member, Index element) {
  Node& node = nodes_[member];
  if (node.backward != pending && node.backward != dormant) unlink(member);

  const Index tag = tag_, end = nodes_[member + 1].start;
  Index next = node.start;
  for (Index k = node.start; k < end && lists_[k] != 0; ++k) {
    lists_[next] = lists_[k];
    next += nodes_[lists_[k]].mark < tag;
  }
  if (next == node.start && !node.held) return merge(member, element);

  lists_[next++] = element;
  if (next < end) lists_[next] = 0;
  node.forward = next - node.start;
  node.backward = pending;
}

// Gives the pending members of a new element their degrees. All members carry a mark above the tag of each member's
// own search, so the element is summed once and every search skips it.
void MinimumDegree::mmdupd_tessolv_(Index element) {
  Index members = 0, element_size = 0;
  for_each_entry(element, [&](Index) { ++members; });
  reserve_tags(members);
  const Index element_tag = tag_ + members;
  for_each_entry(element, [&](Index v) {
    Node& node = nodes_[v];
    if (node.size == 0) return;
    element_size += node.size;
    node.mark = element_tag;
    if (node.backward == pending && !node.held) (node.forward == 2 ? two_entries_ : more_entries_).push_back(v);
  });

  const auto update = [&](Index v, auto reach_outside) {
    if (nodes_[v].backward != pending) return;
    ++tag_;
    const Index reach = element_size + reach_outside();
    push(v, reach - nodes_[v].size + 1);
  };
  drain(two_entries_, [&](Index v) { update(v, [&] { return reach_through_other_entry(v, element); }); });
  drain(more_entries_, [&](Index v) { update(v, [&] { return reach_through_all_entries(v); }); });
  tag_ = element_tag;
}

// The unmarked nodes that v reaches through its one entry besides `element`. If that is an element too, a node in
// both has all of v's neighbours: it is indistinguishable from v if it has no further entry, and else outmatched.
Index MinimumDegree::reach_through_other_entry(Index v, Index element) {
  const Index first = nodes_[v].start, other = lists_[first] != element ? lists_[first] : lists_[first + 1];
  if (!is_element(other)) return nodes_[other].size;

  const Index tag = tag_;
  Index reach = 0;
  for_each_entry(other, [&](Index u) {
    Node& node = nodes_[u];
    if (u == v || node.size == 0) return;
    if (node.mark < tag) {
      node.mark = tag;
      reach += node.size;
    } else if (node.backward == pending && !node.held) {
      if (node.forward == 2) {
        merge(u, v);
      } else if (rules_.outmatching) {
        node.backward = dormant;
      }
    }
  });
  return reach;
}

// The unmarked nodes that v reaches directly or through an element.
Index MinimumDegree::reach_through_all_entries(Index v) {
  const Index tag = tag_;
  Index reach = 0;
  const auto count = [&](Index u) {
    Node& node = nodes_[u];
    reach += node.mark < tag ? node.size : 0;
    node.mark = std::max(node.mark, tag);
  };
  for_each_entry(v, [&](Index u) {
    if (!is_element(u)) return count(u);
    if (nodes_[u].mark >= tag) return;
    nodes_[u].mark = tag;
    for_each_entry(u, count);
  });
  return reach;
}

void MinimumDegree::release_held_nodes() {
  for (Index v = 1; v <= n_; ++v) {
    if (!std::exchange(nodes_[v].held, false)) continue;
    reserve_tags(1);
    nodes_[v].mark = ++tag_;
    push(v, reach_through_all_entries(v) + 1);
  }
}

// A merged node follows its representative and the lower nodes that were merged into it.
void MinimumDegree::mmdnum_tessolv_(std::span<Index> perm, std::span<Index> invp) {
  for (Index v = 1; v <= n_; ++v) {
    if (nodes_[v].size == 0) continue;
    invp[v - 1] = -nodes_[v].forward - 1;
    nodes_[v].backward = invp[v - 1];  // from here on, the last position given to its group
  }
  for (Index v = 1; v <= n_; ++v) {
    if (nodes_[v].size != 0) continue;
    Index root = v;
    while (nodes_[root].size == 0) root = -nodes_[root].forward;
    for (Index u = v; u != root;) u = -std::exchange(nodes_[u].forward, -root);
    invp[v - 1] = ++nodes_[root].backward;
  }
  for (Index v = 0; v < n_; ++v) perm[invp[v]] = v;
}

}  // namespace tessolv
