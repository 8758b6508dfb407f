// The exported operations on priority queues.
#include "ITEX/corelib/matrix/print.hpp"
#include "ITEX/corelib/matrix/vec.hpp"
#include "sparse/heap.hpp"
#include "tessolv/itex/containers.h"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/prioq";

// Converting e to unsigned turns a negative number into a huge one, so one comparison rejects both
// ends: with elems_prealloc 8, e = -1 becomes 4294967295 and fails, as does 8.
bool is_element(const prioq* pq, int e) { return static_cast<unsigned>(e) < pq->elems_prealloc; }
// The range test comes first, so that the heap is never asked about a number outside its arrays.
bool is_queued(prioq* pq, int e) { return is_element(pq, e) && Heap(*pq).contains(e); }

}  // namespace

prioq* prioq_new(unsigned capacity) {
  return hand_over([&] { return new_prioq(capacity); });
}

prioq* pq_new_from_array(const double* priorities, unsigned n) {
  return hand_over([&] { return new_prioq(std::span(priorities, n)); });
}

void pq_free(prioq* pq) { free_record(pq); }
void prioq_clear(prioq* pq) { Heap(*pq).clear(); }

void prioq_insert(prioq* pq, int e, double priority) {
  TESSOLV_REQUIRE(source, pq->size < pq->elems_prealloc);
  TESSOLV_REQUIRE(source, is_element(pq, e) && !is_queued(pq, e));
  Heap(*pq).insert(e, priority);
}

int prioq_insert_replace_larger(prioq* pq, int e, double priority) {
  TESSOLV_REQUIRE(source, is_element(pq, e));
  // Unlike prioq_insert, this takes an e that is already queued.
  return Heap(*pq).offer(e, priority);
}

void pq_inc1(prioq* pq, int e) {
  TESSOLV_REQUIRE(source, is_queued(pq, e));
  Heap(*pq).change(e, pq->prio[e] + 1);
}

void pq_dec1(prioq* pq, int e) {
  // The priority is tested before it is lowered, so 0 passes and becomes -1, while an element at
  // -1 is refused.
  TESSOLV_REQUIRE(source, is_queued(pq, e) && pq->prio[e] >= 0);
  Heap(*pq).change(e, pq->prio[e] - 1);
}

void pq_heap_shiftup(prioq* pq, int pos) { Heap(*pq).sift_up(pos); }

int pq_remove_max(prioq* pq) {
  TESSOLV_REQUIRE(source, pq->size > 0);
  return Heap(*pq).pop();
}

int pq_get_max_index(const prioq* pq) {
  // An empty queue has no first element to read. pq_get_max_priority relies on this check too.
  TESSOLV_REQUIRE(source, pq->size > 0);
  return pq->oind[0];
}

double pq_get_max_priority(const prioq* pq) { return pq->prio[pq_get_max_index(pq)]; }
void pq_print(const prioq* pq) { print_record(*pq); }

void pq_heap_sort(const vec* v) {
  or_abort([&] {
    const auto copy = new_prioq(values(*v));
    for (Heap heap(*copy); !heap.empty();) heap.pop();
  });
}
