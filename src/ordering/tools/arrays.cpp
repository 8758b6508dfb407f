// The memory, array and timer routines of tessolv/kernels/dissection.h.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numeric>

#include "base/clock.hpp"
#include "ordering/context.hpp"
#include "ordering/named_arrays.hpp"
#include "sparse/structure.hpp"
#include "tessolv/kernels/dissection.h"

namespace {

using tessolv::Offset;

template <class T>
T* allocate(int n, const char* message) {
  // A negative n turns into a huge count and, like a product that would overflow, becomes
  // SIZE_MAX, which METIS_GKmalloc refuses by name.
  const auto count = static_cast<std::size_t>(n);
  return static_cast<T*>(METIS_GKmalloc(count > SIZE_MAX / sizeof(T) ? SIZE_MAX : count * sizeof(T), message));
}

void add_to_each(int* x, int n, int change) {
  for (int i = 0; i < n; ++i) x[i] += change;
}

}  // namespace

void METIS_Change2CNumbering(int n, int* xadj, int* adjncy) {
  // The order matters: once xadj counts from zero, xadj[n] is the number of entries. From 1, 3, 5
  // it becomes 0, 2, 4, and four entries of adjncy follow.
  add_to_each(xadj, n + 1, -1);
  add_to_each(adjncy, xadj[n], -1);
}

void METIS_Change2FNumberingOrder(int n, int* xadj, int* adjncy, int* perm, int* iperm) {
  add_to_each(perm, n, 1);
  add_to_each(iperm, n, 1);
  // The reverse order of METIS_Change2CNumbering, because xadj[n] is the number of entries only
  // until xadj itself is shifted.
  add_to_each(adjncy, xadj[n], 1);
  add_to_each(xadj, n + 1, 1);
}

void Change2CNumbering_tessolv(int n, int* xadj, int* adjncy) { METIS_Change2CNumbering(n, xadj, adjncy); }

void Change2FNumberingOrder_tessolv(int n, int* xadj, int* adjncy, int* perm, int* iperm) {
  METIS_Change2FNumberingOrder(n, xadj, adjncy, perm, iperm);
}

void* METIS_GKmalloc(size_t nbytes, const char* message) {
  // No bytes give a null pointer and are not a failure. Otherwise callers use the result untested,
  // as want of memory ends in exit_for_want_of.
  if (nbytes == 0) return nullptr;
  void* const memory = nbytes <= PTRDIFF_MAX ? std::malloc(nbytes) : nullptr;
  if (!memory) tessolv::exit_for_want_of(message, nbytes);
  return memory;
}

int* METIS_idxmalloc(int n, const char* message) { return allocate<int>(n, message); }
float* METIS_fmalloc(int n, const char* message) { return allocate<float>(n, message); }

int* METIS_idxsmalloc(int n, int value, const char* message) {
  return METIS_idxset(n, value, METIS_idxmalloc(n, message));
}
int* METIS_idxsmalloc_parallel(int n, int value, const char* message) { return METIS_idxsmalloc(n, value, message); }

// Its address, not its value, marks the end of the list given to METIS_GKfree.
int METIS_dummy = 0;

// Frees pointers up to &METIS_dummy, which must close every call, or the loop would read past the
// arguments. Null pointers among them do no harm.
void METIS_GKfree(void* first, ...) {
  std::va_list others;
  va_start(others, first);
  for (void* memory = first; memory != &METIS_dummy; memory = va_arg(others, void*)) std::free(memory);
  va_end(others);
}

long long estmem_level1(int n, int m, int compressed) {
  // For n = 100 and m = 600 this is 500 + 1200 + 10 = 1710 with compression and 400 + 600 + 10 =
  // 1010 without. The products are taken in Offset so that they do not overflow an int.
  return (compressed == 1 ? Offset{5} * n + Offset{2} * m : Offset{4} * n + m) + n / 10;
}

long long estmem_graph(int n, int m, int, double vfrac, double efrac, int) {
  // Adds the larger, compressed figure whatever the caller's graph is like.
  return tessolv::estmem_mlevelnesteddissection(n, m, vfrac, efrac) + estmem_level1(n, m, 1);
}

// Returns x, so that an allocation or a carved piece can be filled within one expression.
int* METIS_idxset(int n, int value, int* x) {
  std::fill_n(x, n, value);
  return x;
}
int* METIS_idxset_parallel(int n, int value, int* x) { return METIS_idxset(n, value, x); }

// The first of several largest entries wins, so 4, 9, 9 gives 1. An empty array gives 0.
int METIS_idxamax(int n, const int* x) { return static_cast<int>(std::max_element(x, x + std::max(n, 0)) - x); }

int METIS_idxsum_strd(int n, const int* x, int stride) {
  Offset sum = 0;
  // The index is an Offset, so i * stride does not overflow an int. For 1 to 6 with n = 3 and
  // stride 2 the sum is 1 + 3 + 5 = 9.
  for (Offset i = 0; i < n; ++i) sum += x[i * stride];
  return static_cast<int>(sum);
}
int METIS_idxsum(int n, const int* x) { return METIS_idxsum_strd(n, x, 1); }
int METIS_idxsum_parallel(int n, const int* x, int) { return METIS_idxsum(n, x); }

void METIS_saxpy(int n, float a, const float* x, int xstride, float* y, int ystride) {
  for (Offset i = 0; i < n; ++i) y[i * ystride] += a * x[i * xstride];
}

void METIS_BucketSortKeysInc(int n, int max, const int* keys, const int* tperm, int* perm) {
  tessolv::or_abort([&] {
    // One row per key from 0 to max, so the rows read in turn are the sorted order. Keys belong to
    // the items, not to places in tperm: keys 2, 0, 1 with tperm 0, 1, 2 give perm 1, 2, 0.
    const auto buckets = tessolv::collect_rows(max + 1, n, tessolv::Sources::drop, [&](auto add) {
      for (int k = 0; k < n; ++k) add(keys[tperm[k]], tperm[k], tessolv::none);
    });
    std::ranges::copy(buckets.ja, perm);
  });
}
void METIS_BucketSortKeysInc_ctrl(NDControl*, int n, int max, const int* keys, const int* tperm, int* perm) {
  METIS_BucketSortKeysInc(n, max, keys, tperm, perm);
}
void METIS_BucketSortKeysInc_ctrl_parallel(NDControl*, int n, int max, const int* keys, const int* tperm, int* perm) {
  METIS_BucketSortKeysInc(n, max, keys, tperm, perm);
}

void METIS_RandomPermute(int n, int* p, int flag) {
  // Nothing is shuffled. Flag 1 writes the identity, and with other flags p keeps what it held.
  if (flag == 1) std::iota(p, p + std::max(n, 0), 0);
}
void RandomPermute_parallel(int n, int* p, int flag) { METIS_RandomPermute(n, p, flag); }

void METIS_InitRandom(int seed) {
  // A seed of -1 selects fixed seeds, so such runs repeat too. Both generators of the C library
  // are seeded.
  srand48(seed == -1 ? 7654321 : seed);
  std::srand(seed == -1 ? 4321 : seed);
}

void METIS_InitTimers(NDControl* ctrl) { std::ranges::fill(ctrl->timers, 0.0); }

void METIS_AddTimers(NDControl* ctrl, const NDControl* other) {
  std::ranges::transform(ctrl->timers, other->timers, ctrl->timers, std::plus());
}

void METIS_PrintTimers(const NDControl* ctrl) { tessolv::print_timers(ctrl->timers); }

double my_timer() { return tessolv::timer_tessolv_(); }
