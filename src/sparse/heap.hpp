// The indexed max-heap on a `prioq` record. An element passes another only if its priority is strictly larger, so the
// order among equal priorities is reproducible. Only the constructors allocate.
#pragma once

#include <span>

#include "base/scalar.hpp"
#include "sparse/owned.hpp"

namespace tessolv {

Owned<prioq> new_prioq(unsigned capacity);                   // empty
Owned<prioq> new_prioq(std::span<const double> priorities);  // with every element queued

// A handle on a record that somebody else owns.
class Heap {
 public:
  explicit Heap(prioq& record) : queue_(record) {}

  bool empty() const { return queue_.size == 0; }
  bool contains(Index element) const { return place_of(element) != none; }
  double priority(Index element) const { return queue_.prio[element]; }
  Index top() const { return queue_.oind[0]; }
  double top_priority() const { return priority(top()); }

  // The element must not be queued.
  void insert(Index element, double priority) {
    queue_.prio[element] = priority;
    rise(element, static_cast<Index>(queue_.size++));
  }

  // Queues the element, or raises its priority. False if it was queued with at least this priority.
  bool offer(Index element, double priority) {
    if (!contains(element)) {
      insert(element, priority);
      return true;
    }
    if (!(priority > queue_.prio[element])) return false;
    change(element, priority);
    return true;
  }

  // The element must be queued.
  void change(Index element, double priority) {
    const bool lowered = priority < queue_.prio[element];
    queue_.prio[element] = priority;
    lowered ? sink(element, place_of(element)) : rise(element, place_of(element));
  }

  Index pop() {
    const Index largest = top();
    queue_.invperm->p[largest] = none;
    if (--queue_.size > 0) sink(queue_.oind[queue_.size], 0);
    return largest;
  }

  // Costs only as much as is queued.
  void clear() {
    for (const Index element : std::span(queue_.oind, queue_.size)) queue_.invperm->p[element] = none;
    queue_.size = 0;
  }

  // Restore the order after the priority of the element at this place was changed from outside.
  void sift_up(Index place) { rise(queue_.oind[place], place); }
  void sift_down(Index place) { sink(queue_.oind[place], place); }

 private:
  Index place_of(Index element) const { return queue_.invperm->p[element]; }
  double priority_at(Index place) const { return priority(queue_.oind[place]); }

  void put(Index element, Index place) {
    queue_.oind[place] = element;
    queue_.invperm->p[element] = place;
  }

  void rise(Index element, Index hole) {
    const double key = priority(element);
    while (hole > 0) {
      const Index parent = (hole - 1) / 2;
      if (!(key > priority_at(parent))) break;
      put(queue_.oind[parent], hole);
      hole = parent;
    }
    put(element, hole);
  }

  void sink(Index element, Index hole) {
    const double key = priority(element);
    const auto size = static_cast<Index>(queue_.size);
    while (hole < size / 2) {
      Index child = 2 * hole + 1;
      if (child + 1 < size && priority_at(child + 1) > priority_at(child)) ++child;
      if (!(priority_at(child) > key)) break;
      put(queue_.oind[child], hole);
      hole = child;
    }
    put(element, hole);
  }

  prioq& queue_;
};

}  // namespace tessolv
