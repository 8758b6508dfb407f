// The tasks of a factorization. They follow from the pattern alone, and one thread runs the same tasks as many do.
#pragma once

#include <vector>

#include "base/scalar.hpp"

namespace tessolv {

struct Supernodes;
struct UpdateLists;

// The rows begin ≤ i < end of a panel: all of them, the diagonal block, or some of those below it.
struct Strip {
  Index begin = 0, end = 0;
};

// Either a run of whole supernodes, or one strip of a heavy one.
struct FactorTask {
  Index first = 0, last = 0;  // its supernodes are order[first] to order[last]
  Index stage = 0;
  Strip strip;  // empty for whole supernodes

  bool whole() const { return strip.end == 0; }
};

// A stage is what a task can wait for: one run, the diagonal block of a heavy supernode, or (the next stage) all the
// strips below that block. A task needs only earlier stages, and its own.
struct FactorPlan {
  std::vector<Index> order;       // every supernode
  std::vector<FactorTask> tasks;  // by stage, which is also by urgency
  std::vector<Index> stage_size;  // the tasks of each stage
  std::vector<Index> stage_of;    // by supernode: the stage that finishes it
  Index subtree_jobs = 0;         // this many tasks come first and never wait
  bool worth_threads = false;     // else the work is too little, or too much of it lies on one path
};

FactorPlan plan_factorization(const Supernodes& supernodes, const UpdateLists& updates);

}  // namespace tessolv
