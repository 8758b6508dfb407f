// Fails each allocation of a whole solve in turn. The program replaces operator new, and the linker sends the calls of
// malloc and its kin here, so it cannot share a program with other tests.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/failure.hpp"
#include "support/solver.hpp"
#include "tessolv/kernels/solve.h"

namespace {

constexpr long never = -1;

std::atomic<long> live_blocks = 0;
std::atomic<long> granted = never;  // the allocations that will still succeed
std::atomic<bool> shortage_lasts = false, refused = false;

bool refuse() {
  long left = granted;
  while (left > 0 && !granted.compare_exchange_weak(left, left - 1)) continue;
  if (left != 0) return false;
  if (!shortage_lasts) granted = never;
  return refused = true;
}

void* counted(void* block) {
  live_blocks += block != nullptr;
  return block;
}

void* or_throw(void* block) { return block ? block : throw std::bad_alloc(); }

}  // namespace

extern "C" {
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void __real_free(void*);

void* __wrap_malloc(std::size_t bytes) { return refuse() ? nullptr : counted(__real_malloc(bytes)); }
void* __wrap_calloc(std::size_t count, std::size_t size) {
  return refuse() ? nullptr : counted(__real_calloc(count, size));
}
// Shrinking is never refused: the library would just keep the longer block.
void* __wrap_realloc(void* block, std::size_t bytes) {
  if (!block) return __wrap_malloc(bytes);
  return bytes > malloc_usable_size(block) && refuse() ? nullptr : __real_realloc(block, bytes);
}
void __wrap_free(void* block) {
  live_blocks -= block != nullptr;
  __real_free(block);
}
}

void* operator new(std::size_t bytes) { return or_throw(__wrap_malloc(bytes)); }
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  void* block = nullptr;
  if (refuse() || posix_memalign(&block, static_cast<std::size_t>(alignment), bytes) != 0) throw std::bad_alloc();
  return counted(block);
}
// Never refused: a stable sort asks in this way for room that it can do without.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return counted(__real_malloc(bytes)); }

void operator delete(void* block) noexcept { __wrap_free(block); }
void operator delete(void* block, std::size_t) noexcept { __wrap_free(block); }
void operator delete(void* block, std::align_val_t) noexcept { __wrap_free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { __wrap_free(block); }
void operator delete[](void* block) noexcept { __wrap_free(block); }
void operator delete[](void* block, std::size_t) noexcept { __wrap_free(block); }

namespace tessolv::test {
namespace {

struct Case {
  const char* name;
  int type;
  Graph graph;
  Settings settings;
  int columns = 1;
};

const Case cases[] = {
    {"cholesky_dissected", 2, grid(16, 16), {}},
    {"cholesky_conjugate_gradients", 2, grid(5, 5), {{2, 1}, {4, -122}}},
    {"hermitian_given_order", 4, grid(5, 5), {{5, 1}}, 9},
    {"indefinite_single_precision", -2, grid(5, 5), {{29, 1}, {8, 3}, {2, 0}}},
    {"indefinite_matched", -2, grid(5, 5), {{11, 1}, {13, 2}, {21, 1}}},
    {"complex_symmetric", 6, grid(5, 5), {}},
    {"structural_cgs", 3, grid(5, 5), {{4, -121}}},
    {"unsymmetric_transposed", 11, grid(5, 5), {{12, 1}}, 2},
    {"diagonal", 13, Graph{5, {}}, {}},
#if TESSOLV_THREADS
    {"threads", -2, grid(7, 7, 7, 2), {{3, 3}}},
#endif
#if TESSOLV_ITERATIVE
    {"iterative", -2, grid(6, 6), {{49, 1}, {39, 8}, {44, 1}, {46, -12}}},
    {"iterative_complex", 6, grid(6, 6), {{49, 1}, {39, 8}, {44, 1}, {45, -2}, {47, 1}, {46, -12}}, 2},
#endif
};

class FailedAllocation : public testing::TestWithParam<Case> {
 protected:
  // Phase 13 with only so many allocations granted. False if they were enough.
  bool runs_short(long allocations, bool lasting) {
    Solver solver(a_, GetParam().settings);
    solver.set_rhs(b_);
    const long blocks_before = live_blocks;
    refused = false;
    shortage_lasts = lasting;
    granted = allocations;
    const Error error{solver.run(13)};
    granted = never;

    if (refused) {
      // The dissection has an error of its own for lack of memory.
      EXPECT_TRUE(error == Error::memory || error == Error::reordering) << static_cast<int>(error);
    } else {
      EXPECT_EQ(error, Error::none);
      EXPECT_LT(solver.backward_error(), 1e-11);
    }
    if (allocations > 0) {  // before its first allocation a handle is still fresh
      EXPECT_EQ(solver.run(-1), 0);
    }
    EXPECT_EQ(live_blocks, blocks_before);
    return refused;
  }

  const Matrix a_ = random_matrix(GetParam().type, GetParam().graph);
  const Values b_ = random_values(Offset{a_.n} * GetParam().columns, a_.complex());
};

TEST_P(FailedAllocation, IsAnErrorThatLeaksNothing) {
  for (const bool lasting : {false, true}) {
    long allocations = 0;
    while (runs_short(allocations, lasting) && !HasFailure()) ++allocations;
    ASSERT_FALSE(HasFailure()) << "at allocation " << allocations << (lasting ? " and all later ones" : "");
    EXPECT_GT(allocations, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(, FailedAllocation, testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

// The exported L·D·Lᵀ solve works in the caller's arrays alone, so no shortage can stop it. Its factor has a 2×2 pivot
// and a row below it, and the solution is (1, 2, 3).
TEST(CallersLdlt, NeedsNoMemory) {
  const int nsuper = 2, xsuper[] = {1, 3, 4}, xlindx[] = {1, 4, 5}, lindx[] = {1, 2, 3, 3}, xlnz[] = {1, 4, 7, 8},
            pivot[] = {-2, -2, 1}, diagpiv = 0, npart = 1, ddist[] = {1, 1, 2, 2}, solpart = 0;
  const double lnz[] = {0, 1, 1, 99, 0, 2, 5};
  const float lnz32[] = {0, 1, 1, 99, 0, 2, 5};
  std::vector<double> x{8, 4, 31};
  std::vector<float> x32{8, 4, 31};
  refused = false;
  shortage_lasts = true;
  granted = 0;
  blkldlslvs1ooc1_tessolv_(nullptr, nullptr, nullptr, nullptr, &nsuper, nullptr, xsuper, xlindx, lindx, xlnz, lnz,
                           pivot, x.data(), nullptr, nullptr, nullptr, nullptr, nullptr, &diagpiv, &npart, ddist,
                           nullptr, &solpart, nullptr);
  blkldlslvs1ooc1_32tessolv_(nullptr, nullptr, nullptr, nullptr, &nsuper, nullptr, xsuper, xlindx, lindx, xlnz, lnz32,
                             pivot, x32.data(), nullptr, nullptr, nullptr, nullptr, nullptr, &diagpiv, &npart, ddist,
                             nullptr, &solpart, nullptr);
  granted = never;
  EXPECT_FALSE(refused);
  EXPECT_EQ(x, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(x32, (std::vector<float>{1, 2, 3}));
}

}  // namespace
}  // namespace tessolv::test
