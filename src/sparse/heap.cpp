/*
 * Allocates the heap's record, either empty or filled and put in order in linear time.
 */
#include "sparse/heap.hpp"

#include "sparse/permutation.hpp"

namespace tessolv {

Owned<prioq> new_prioq(unsigned capacity) {
  auto queue = new_record<prioq>({.elems_prealloc = capacity, .owns_arrays = 1});
  queue->oind = new_zeroed_array<Index>(capacity).release();
  queue->prio = new_zeroed_array<double>(capacity).release();
  queue->invperm = new_perm(capacity).release();
  // Place 0 is the top, so zeroed places would make every element look queued.
  std::ranges::fill(elements(*queue->invperm), none);
  return queue;
}

Owned<prioq> new_prioq(std::span<const double> priorities) {
  const auto n = static_cast<Index>(priorities.size());
  auto queue = new_prioq(n);
  queue->size = n;
  std::ranges::copy(priorities, queue->prio);
  set_identity({queue->oind, priorities.size()});
  set_identity(elements(*queue->invperm));
  // Children must be heaps before their parent sinks, hence backwards from the last parent: place
  // 1 for n = 5, none for n < 2.
  for (Index place = n / 2 - 1; place >= 0; --place) Heap(*queue).sift_down(place);
  return queue;
}

}  // namespace tessolv
