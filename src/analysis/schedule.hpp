// How the supernodal tree is shared among threads. All of it follows from the pattern alone, never from the team, so
// that sums are formed in the same order however many threads arrive.
#pragma once

#include <span>
#include <vector>

#include "base/scalar.hpp"

namespace tessolv {

// The tree cut into jobs, which need nothing from outside themselves, and the top above them.
// A job is one subtree, or several small ones with the same parent.
struct TreeCut {
  std::vector<Index> order;         // every supernode: job by job, the heaviest first, then the top; each ascending
  std::vector<Index> job_start{0};  // jobs() + 1: where each job, and at last the top, starts in order
  std::vector<Index> job_of;        // by supernode; none in the top

  Index jobs() const { return static_cast<Index>(job_start.size()) - 1; }
  std::span<const Index> job(Index j) const { return {order.data() + job_start[j], order.data() + job_start[j + 1]}; }
  std::span<const Index> top() const { return std::span(order).subspan(job_start.back()); }
};

// The top is the supernodes whose subtrees weigh more than `limit`, so no job does. `parent` is a later supernode or
// none, and `work` the weight of each supernode on its own.
TreeCut cut_tree(std::span<const Index> parent, std::span<const double> work, double limit);

}  // namespace tessolv
