// The exported routines on bit vectors, index lists and the priority queue.
#include <cstdio>

#include "analysis/support/faces.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/heap.hpp"
#include "sparse/index_list.hpp"
#include "sparse/permutation.hpp"
#include "sparse/record_text.hpp"

using namespace tessolv;
using support::made;

namespace {

// Names the module in a broken-precondition report. The line and routine default at the call site,
// so a report points at the exported routine and not at Contract itself.
constexpr support::Contract require{"src/bitvec"};

template <class Record>
void print(const Record& record) {
  // The whole text is built first and then written with one call, so a failure while formatting
  // leaves no half-printed record.
  or_abort([&] { std::fputs(to_text(record).c_str(), stdout); });
}

}  // namespace

AUXLTSLV_bitvec* AUXLTSLV_bitvec_new(unsigned size) {
  return made([&] { return new_bitvec(size); });
}

AUXLTSLV_bitvec* AUXLTSLV_bitvec_new_from(unsigned size, unsigned* words) {
  return made([&] { return wrap_bitvec(size, words); });
}

void AUXLTSLV_bitvec_free(AUXLTSLV_bitvec* bv) { free_record(bv); }
void AUXLTSLV_bitvec_clear(AUXLTSLV_bitvec* bv) { clear_all(*bv); }
void AUXLTSLV_bitvec_invert(AUXLTSLV_bitvec* bv) { flip_all(*bv); }
void AUXLTSLV_bitvec_print(const AUXLTSLV_bitvec* bv) { print(*bv); }

int AUXLTSLV_bitvec_is_set(const AUXLTSLV_bitvec* bv, unsigned bit) {
  // The index is unsigned, so a negative argument arrives as a huge value and fails here too. With
  // a size of 64, bits 0 to 63 pass and 64 does not.
  require(bit < bv->size, "bit < bv->size");
  return is_set(*bv, bit);
}

void AUXLTSLV_bitvec_set(AUXLTSLV_bitvec* bv, unsigned bit) {
  require(bit < bv->size, "bit < bv->size");
  set_bit(*bv, bit);
}

void AUXLTSLV_bitvec_unset(AUXLTSLV_bitvec* bv, unsigned bit) {
  require(bit < bv->size, "bit < bv->size");
  clear_bit(*bv, bit);
}

void AUXLTSLV_bitvec_unset_sloppily(AUXLTSLV_bitvec* bv, unsigned bit) {
  require(bit < bv->size, "bit < bv->size");
  // Works through the word that holds the bit, not the bit alone, so a caller must not count on
  // the other bits of that word surviving.
  clear_word_of(*bv, bit);
}

AUXLTSLV_bitvec* AUXLTSLV_bitvec_copy_permute(const AUXLTSLV_bitvec* src, const AUXLTSLV_perm* p) {
  require(src->size == p->n, "src->size == perm->n");
  return made([&] { return permuted(*src, elements(*p)); });
}

void AUXLTSLV_bitvec_permute(AUXLTSLV_bitvec* bv, const AUXLTSLV_perm* p) {
  require(bv->size == p->n, "src->size == perm->n");
  // The change is made in place and the routine returns nothing, so a failure cannot come back as
  // null the way it does from the copying variant above.
  or_abort([&] { permute(*bv, elements(*p)); });
}

AUXLTSLV_jdxlist* AUXLTSLV_jdxlist_new(unsigned capacity) {
  return made([&] { return new_jdxlist(capacity); });
}

void AUXLTSLV_jdxlist_free(AUXLTSLV_jdxlist* list) { free_record(list); }
int AUXLTSLV_jdxlist_contains(const AUXLTSLV_jdxlist* list, int key) { return contains(*list, key); }
int AUXLTSLV_jdxlist_contains_remove(AUXLTSLV_jdxlist* list, int key) { return remove_item(*list, key); }
// A null list prints as an empty one. The other list routines here dereference their argument, so
// this tolerance holds for printing only.
void AUXLTSLV_jdxlist_print_as_int(const AUXLTSLV_jdxlist* list) { print(list ? *list : jdxlist{}); }

AUXLTSLV_prioq* AUXLTSLV_prioq_new(unsigned capacity) {
  return made([&] { return new_prioq(capacity); });
}

AUXLTSLV_prioq* AUXLTSLV_pq_new_from_array(const double* priorities, unsigned n) {
  return made([&] { return new_prioq(std::span(priorities, n)); });
}

void AUXLTSLV_pq_free(AUXLTSLV_prioq* pq) { free_record(pq); }
// Heap is a temporary wrapper made anew for each call; what lasts between calls lives in the
// record that pq points to.
void AUXLTSLV_prioq_clear(AUXLTSLV_prioq* pq) { Heap(*pq).clear(); }
void AUXLTSLV_prioq_insert(AUXLTSLV_prioq* pq, int elem, double priority) { Heap(*pq).insert(elem, priority); }

int AUXLTSLV_prioq_insert_replace_larger(AUXLTSLV_prioq* pq, int elem, double priority) {
  return Heap(*pq).offer(elem, priority);
}

void AUXLTSLV_pq_heap_shiftup(AUXLTSLV_prioq* pq, int k) { Heap(*pq).sift_up(k); }
// prio is indexed by element, not by heap position. The new value goes through change instead of
// being stored directly, so that the heap can be reordered: an element at 2.5 is moved to 3.5.
void AUXLTSLV_pq_inc1(AUXLTSLV_prioq* pq, int elem) { Heap(*pq).change(elem, pq->prio[elem] + 1); }
void AUXLTSLV_pq_dec1(AUXLTSLV_prioq* pq, int elem) { Heap(*pq).change(elem, pq->prio[elem] - 1); }
int AUXLTSLV_pq_get_max_index(AUXLTSLV_prioq* pq) { return Heap(*pq).top(); }
double AUXLTSLV_pq_get_max_priority(AUXLTSLV_prioq* pq) { return Heap(*pq).top_priority(); }
int AUXLTSLV_pq_remove_max(AUXLTSLV_prioq* pq) { return Heap(*pq).pop(); }
void AUXLTSLV_pq_print(const AUXLTSLV_prioq* pq) { print(*pq); }

// A negative n counts as 0, which keeps the end from falling before the start; n = -3 sorts
// nothing.
void AUXLTSLV_qsort_int(int* v, int n) { std::sort(v, v + std::max(n, 0)); }
