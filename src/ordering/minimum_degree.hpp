// Liu's multiple minimum degree ordering, in the three forms that the library uses.
//
// A graph lists each edge under both ends and has no loops; it is copied, never changed. On return perm[k] is the node
// at position k and invp is the inverse, both counted from 0 and as long as the graph has nodes.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "sparse/csr.hpp"

namespace tessolv {

// Keeps its work arrays between calls, so that one object serves a thread's many small graphs without allocating.
class MinimumDegree {
 public:
  // The plain ordering.
  void pmmd_tessolv_(PatternView graph, std::span<Index> perm, std::span<Index> invp) {
    order(graph, plain_rules, {}, true, perm, invp);
  }

  // The nodes of `held_back`, which are distinct, come after all others, unless they are isolated: ordered by minimum
  // degree too if `release` is set, and otherwise as they are listed.
  void cmd_tessolv_(PatternView graph, std::span<const Index> held_back, bool release, std::span<Index> perm,
                    std::span<Index> invp) {
    order(graph, plain_rules, held_back, release, perm, invp);
  }

  // The ordering of a leaf of a nested dissection.
  void METIS_genmmd(PatternView graph, std::span<Index> perm, std::span<Index> invp) {
    order(graph, leaf_rules, {}, true, perm, invp);
  }

 private:
  struct Rules {
    Index delta;        // one step eliminates independent nodes up to this far above the least degree
    Index bucket_lift;  // a node starts in bucket max(1, neighbours + bucket_lift), and bucket 1 is numbered at once
    bool outmatching;   // a node whose neighbours include all of another's waits for that one
  };
  static constexpr Rules plain_rules{0, 1, false}, leaf_rules{1, 0, true};

  // Nodes count from 1 in here, so that a link can carry a sign and 0 can end a list.
  struct Node {
    Index start = 0;  // of its list in lists_; the next node's start ends it, unless a 0 comes first
    Index mark = 0;   // a tag, or `retired`
    Index size = 1;   // the indistinguishable nodes that it stands for; 0 once merged
    // In a bucket: the next node. Pending: the length of its list. Numbered: −number. Merged: −representative.
    Index forward = 0;
    // In a bucket: the node before, or −bucket at the head. Otherwise `pending` or `dormant`.
    Index backward = 0;
    bool held = false;
  };
  static constexpr Index retired = std::numeric_limits<Index>::max();  // the mark that no tag reaches
  static constexpr Index pending = 0;                                  // waits for its degree
  static constexpr Index dormant = -retired;                           // merged or outmatched: needs no degree

  void order(PatternView graph, Rules rules, std::span<const Index> held_back, bool release, std::span<Index> perm,
             std::span<Index> invp);
  void mmdint_tessolv_(PatternView graph, std::span<const Index> held_back);
  void eliminate_all_but(Index remainder);
  void pmmdelm_tessolv_(Index v);
  void mmdupd_tessolv_(Index element);
  void mmdnum_tessolv_(std::span<Index> perm, std::span<Index> invp);

  void form_element(Index v);
  void attach(Index member, Index element);
  Index reach_through_other_entry(Index v, Index element);
  Index reach_through_all_entries(Index v);
  void release_held_nodes();

  template <class Visit>
  void for_each_entry(Index v, Visit visit);
  void push(Index v, Index bucket);
  void unlink(Index v);
  void merge(Index v, Index representative);
  void reserve_tags(Index count);
  bool is_element(Index v) const { return nodes_[v].forward < 0; }

  Rules rules_{};
  Index n_ = 0, numbered_ = 0, tag_ = 0, least_bucket_ = 0;
  std::vector<Node> nodes_;
  // The quotient graph. A node lists its neighbours and elements; an element, which is an eliminated node, lists its
  // members, and an entry −e continues that list in the space of the absorbed element e.
  std::vector<Index> lists_;
  std::vector<Index> heads_;  // the first node of each bucket; once updated, a node is in bucket external degree + 1
  std::vector<Index> step_, absorbed_, two_entries_, more_entries_;  // stacks
};

// The plain ordering of one graph.
inline void gepmmd_tessolv_(PatternView graph, std::span<Index> perm, std::span<Index> invp) {
  MinimumDegree().pmmd_tessolv_(graph, perm, invp);
}

}  // namespace tessolv
