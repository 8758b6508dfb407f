// How the sweeps are shared among threads. The plan follows from the pattern and from the threads asked for, never from
// the team that arrives, and it fixes the order of every sum.
//
// The subtrees at the bottom are jobs of one thread each. The top, which holds most of a 3-D factor, is cut into
// chains of a few hundred columns, and the chains are sorted into levels such that none needs another of its level. On
// a level, each chain's own triangle is one thread's job, and then all threads share the tall rectangles below.
//
// Going forward, independent parts of the tree update the same ancestors. So each job, and each path through the top,
// sums what it owes to rows outside itself in slots of its own, which lie behind the n rows of the right-hand sides.
// A chain collects the slots of its rows before it starts. Going backward, nothing is written twice.
#pragma once

#include <vector>

#include "analysis/analysis.hpp"

namespace tessolv {

struct SweepPlan {
  // A supernode of the top. The first `near` rows below its diagonal block go with the chain's triangle.
  struct Link {
    Index supernode, near;
  };
  struct Debt {
    Index row, slot;
  };
  // Each supernode is the parent of the one before.
  struct Chain {
    std::vector<Link> links;
    std::vector<Debt> debts;
  };
  // Forward, a thread takes the rows first ≤ i < end of the matrix, in all supernodes of a chain.
  struct Strip {
    Index chain, first, end;
  };
  // Backward, it takes some columns of one supernode, with all their far rows.
  struct Slice {
    Link link;
    Index first, count;
  };
  struct Level {
    std::vector<Chain> chains;
    std::vector<Strip> strips;
    std::vector<Slice> slices;
  };

  SweepPlan(const Supernodes& supernodes, int threads);

  int threads;
  std::vector<std::vector<Index>> jobs;  // the supernodes of each, children first; the heaviest job first
  std::vector<Level> levels;             // from the bottom up
  std::vector<Index> top;                // the supernodes of all levels
  std::vector<Index> targets;            // lindx, with slots in place of the rows that are summed in them
  Index rows;                            // n and the slots
};

}  // namespace tessolv
