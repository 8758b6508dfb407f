#include "base/buffer.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <new>

namespace tessolv {
namespace {

constexpr std::align_val_t cache_line{64};

// Huge pages save most of the page faults of a first factorization, and the TLB misses of every later sweep.
void advise_huge_pages([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::size_t huge_page = std::size_t{2} << 20;
  if (bytes < 2 * huge_page) return;
  const std::size_t lead = -reinterpret_cast<std::uintptr_t>(memory) % huge_page;
  madvise(static_cast<char*>(memory) + lead, (bytes - lead) / huge_page * huge_page, MADV_HUGEPAGE);
#endif
}

}  // namespace

void* allocate_uninitialised(Offset count, std::size_t element_size) {
  const Offset most = std::numeric_limits<std::ptrdiff_t>::max() / static_cast<std::ptrdiff_t>(element_size);
  if (count < 0 || count > most) throw std::bad_alloc();
  const std::size_t bytes = static_cast<std::size_t>(count) * element_size;
  void* const memory = ::operator new(bytes, cache_line);
  advise_huge_pages(memory, bytes);
  return memory;
}

void release_uninitialised(void* memory) noexcept { ::operator delete(memory, cache_line); }

}  // namespace tessolv
