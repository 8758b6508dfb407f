#include "ordering/arena.hpp"

namespace tessolv {
namespace {

constexpr Offset cache_line = 64;
constexpr double kept_by_coarsening = 0.7;

Offset estmem_pqueue(Offset n) { return 3 * n + 1000 + n / 10; }
Offset estmem_rdata(Offset n) { return 5 * n + n / 10; }
Offset estmem_subgraph(Offset n, Offset m) { return 5 * n + 2 * m + n / 10; }

// The coarse graphs form a geometric series.
Offset estmem_bisection(Offset n, Offset m, double vfrac, double efrac) {
  return static_cast<Offset>((1 / (1 - vfrac) - 1) * 4 * static_cast<double>(n) +
                             2 / (1 - efrac) * static_cast<double>(m) + static_cast<double>(n / 10 + 1));
}

}  // namespace

Offset estmem_mlevelnesteddissection(Offset n, Offset m, double vfrac, double efrac) {
  return std::max(estmem_bisection(n, m, vfrac, efrac), estmem_rdata(n) + 2 * estmem_subgraph(n / 2, m / 2)) + n / 10;
}

Offset estmem_local(Offset n, Offset m) {
  n = std::max<Offset>(n, 1);
  return 7 * n + 2 * estmem_pqueue(n) + m + n / 10 + 1;
}

void Arena::allocate_memory(Offset n, Offset m) {
  if (!blocks_.empty()) return;
  const Offset ints = estmem_mlevelnesteddissection(n, m, kept_by_coarsening, kept_by_coarsening) + estmem_local(n, m);
  blocks_.emplace_back(ints * Offset{sizeof(Index)});
}

void* Arena::take_bytes(Offset bytes) {
  bytes = (bytes + cache_line - 1) / cache_line * cache_line;
  while (top_.block < blocks_.size() && top_.used + bytes > blocks_[top_.block].size()) top_ = {top_.block + 1, 0};
  if (top_.block == blocks_.size()) blocks_.emplace_back(std::max(bytes, blocks_.empty() ? 0 : blocks_.back().size()));
  std::byte* const array = blocks_[top_.block].data() + top_.used;
  top_.used += bytes;
  return array;
}

}  // namespace tessolv
