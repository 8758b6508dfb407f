// The priority queue of the refinements: the vertex of largest gain first.
//
// Many vertices with small gains sit in one list for each gain, where the latest arrival is first; otherwise they form
// a heap. The forms break ties differently, so the rule that chooses between them is part of the ordering.
#pragma once

#include <algorithm>
#include <span>

#include "ordering/arena.hpp"

namespace tessolv {

class GainQueue {
 public:
  static constexpr Index bucket_span = 500, fewest_for_buckets = 500;

  // For the vertices below `entry_limit`, with gains of at most `top_gain` in magnitude.
  GainQueue(Arena& arena, Index entry_limit, Index top_gain)
      : bucket_form_(top_gain <= bucket_span && entry_limit >= fewest_for_buckets) {
    if (bucket_form_) {
      span_ = top_gain;
      gain_zero_ = entry_limit + span_;
      nodes_ = arena.take<Node>(Offset{gain_zero_} + span_ + 1);
    } else {
      heap_ = arena.take<Entry>(entry_limit);
      queue_pos_ = arena.take<Index>(entry_limit);
    }
    reset();
  }

  void reset() {
    entry_count_ = 0;
    if (!bucket_form_) return;
    top_gain_ = -span_;
    for (Index head = gain_zero_ - span_; head <= gain_zero_ + span_; ++head) nodes_[head] = {head, head, 0};
  }

  bool empty() const { return entry_count_ == 0; }

  void insert(Index v, Index gain) {
    ++entry_count_;
    if (bucket_form_) return link(v, gain);
    sift_up(entry_count_ - 1, {gain, v});
  }

  void erase(Index v) {
    --entry_count_;
    if (bucket_form_) return unlink(v);
    if (queue_pos_[v] < entry_count_) replace(queue_pos_[v], heap_[entry_count_]);
  }

  // Changes the gain of a vertex that is in the queue.
  void add(Index v, Index change) {
    if (change == 0) return;
    if (!bucket_form_) return replace(queue_pos_[v], {heap_[queue_pos_[v]].gain + change, v});
    unlink(v);
    link(v, nodes_[v].gain + change);
  }

  // The vertex of largest gain, or none.
  Index top() {
    if (empty()) return none;
    if (!bucket_form_) return heap_[0].vertex;
    while (nodes_[gain_zero_ + top_gain_].next == gain_zero_ + top_gain_) --top_gain_;
    return nodes_[gain_zero_ + top_gain_].next;
  }

  Index pop() {
    const Index v = top();
    if (v != none) erase(v);
    return v;
  }

 private:
  struct Node {
    Index previous, next, gain;
  };
  struct Entry {
    Index gain, vertex;
  };

  void link(Index v, Index gain) {
    const Index head = gain_zero_ + gain, first = nodes_[head].next;
    nodes_[v] = {head, first, gain};
    nodes_[head].next = nodes_[first].previous = v;
    top_gain_ = std::max(top_gain_, gain);
  }

  void unlink(Index v) {
    const Node node = nodes_[v];
    nodes_[node.previous].next = node.next;
    nodes_[node.next].previous = node.previous;
  }

  void place(Index i, Entry entry) {
    heap_[i] = entry;
    queue_pos_[entry.vertex] = i;
  }

  void replace(Index i, Entry entry) { entry.gain > heap_[i].gain ? sift_up(i, entry) : sift_down(i, entry); }

  void sift_up(Index i, Entry entry) {
    for (; i > 0 && heap_[(i - 1) >> 1].gain < entry.gain; i = (i - 1) >> 1) place(i, heap_[(i - 1) >> 1]);
    place(i, entry);
  }

  void sift_down(Index i, Entry entry) {
    const Index count = entry_count_;
    while (i < count >> 1) {
      Index child = 2 * i + 1;
      child += child + 1 < count && heap_[child + 1].gain > heap_[child].gain;
      if (heap_[child].gain <= entry.gain) break;
      place(i, heap_[child]);
      i = child;
    }
    place(i, entry);
  }

  bool bucket_form_;
  Index entry_count_ = 0;

  // The lists are rings. The head for gain g is node gain_zero_ + g, after the vertices' own nodes.
  std::span<Node> nodes_;
  Index span_ = 0, gain_zero_ = 0;
  Index top_gain_ = 0;  // no list above it has a vertex

  std::span<Entry> heap_;
  std::span<Index> queue_pos_;  // only meaningful for a vertex in the queue
};

}  // namespace tessolv
