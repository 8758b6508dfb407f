#include "ordering/arena.hpp"

#include <functional>

#include "ordering/named_arrays.hpp"

namespace tessolv {
namespace {

constexpr Offset cache_line = 64;
constexpr double kept_by_coarsening = 0.7;
// The smaller the loans, the closer together lie those of several threads. Each costs a lock.
constexpr Offset loans_per_bisection = 8, smallest_loan = Offset{1} << 20;
// An arena goes on in a new loan when its last is full, so a loan may fall this many times short of what is wanted
// when that lets it fill a gap in memory that has been lent before.
constexpr Offset shortest_part = 4;

Offset whole_lines(Offset bytes) { return (bytes + cache_line - 1) / cache_line * cache_line; }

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

Extent ArenaPool::borrow(Offset least, Offset wanted, Offset block) {
  least = whole_lines(std::max(least, cache_line));
  wanted = whole_lines(std::max(wanted, least));
  const std::lock_guard guard(lock_);
  free_.reserve(blocks_.size() + loans_ + 2);  // the loan, and perhaps a block
  ++loans_;
  for (const Offset bytes : {std::max(least, wanted / shortest_part), least}) {
    const auto free = std::ranges::find_if(free_, [&](const Free& extent) { return extent.length >= bytes; });
    if (free != free_.end()) return carve(free, std::min(free->length, wanted));
  }
  try {
    const Offset bytes = whole_lines(std::max(least, block));
    blocks_.push_back(named_array("ArenaPool: block", bytes, [&] { return Buffer<std::byte>(bytes); }));
  } catch (...) {
    --loans_;
    throw;
  }
  free_.push_back({blocks_.size() - 1, 0, blocks_.back().size()});
  return carve(free_.end() - 1, std::min(free_.back().length, wanted));
}

void ArenaPool::shorten(Extent& extent, Offset length) noexcept {
  const std::lock_guard guard(lock_);
  release(extent.subspan(length));
  extent = extent.first(length);
}

void ArenaPool::give_back(Extent extent) noexcept {
  const std::lock_guard guard(lock_);
  --loans_;
  release(extent);
}

std::size_t ArenaPool::block_of(const std::byte* address) const {
  const auto holds = [&](const Buffer<std::byte>& block) {
    return !std::less{}(address, block.data()) && std::less{}(address, block.end());
  };
  return static_cast<std::size_t>(std::ranges::find_if(blocks_, holds) - blocks_.begin());
}

Extent ArenaPool::carve(std::vector<Free>::iterator free, Offset bytes) {
  std::byte* const start = blocks_[free->block].data() + free->offset;
  free->offset += bytes;
  free->length -= bytes;
  if (free->length == 0) free_.erase(free);
  return {start, static_cast<std::size_t>(bytes)};
}

// Merges with the free extents on either side. There is always room for one more.
void ArenaPool::release(Extent extent) noexcept {
  if (extent.empty()) return;
  const std::size_t block = block_of(extent.data());
  const Offset offset = extent.data() - blocks_[block].data(), length = std::ssize(extent);
  const auto next = std::ranges::find_if(
      free_, [&](const Free& f) { return f.block > block || (f.block == block && f.offset > offset); });
  const bool joins_next = next != free_.end() && next->block == block && next->offset == offset + length;
  const bool joins_previous =
      next != free_.begin() && (next - 1)->block == block && (next - 1)->offset + (next - 1)->length == offset;
  if (joins_previous) {
    (next - 1)->length += length + (joins_next ? next->length : 0);
    if (joins_next) free_.erase(next);
  } else if (joins_next) {
    next->offset = offset;
    next->length += length;
  } else {
    free_.insert(next, {block, offset, length});
  }
}

PooledInts::PooledInts(ArenaPool* pool, Offset count) : pool_(pool) {
  if (!pool_) {
    heap_ = Buffer<Index>(count);
    return;
  }
  const Offset bytes = count * Offset{sizeof(Index)};
  loan_ = pool_->borrow(bytes, bytes, bytes);
}

void Arena::allocate_memory(Offset n, Offset m) {
  const Offset ints = estmem_mlevelnesteddissection(n, m, kept_by_coarsening, kept_by_coarsening) + estmem_local(n, m);
  block_ = ints * Offset{sizeof(Index)};
  loan_ = std::max(block_ / loans_per_bisection, smallest_loan);
}

void* Arena::take_bytes(Offset bytes) {
  bytes = whole_lines(bytes);
  for (;; top_ = {top_.extent + 1, 0}) {
    if (top_.extent == extents_.size()) {
      extents_.reserve(extents_.size() + 1);
      extents_.push_back(pool_->borrow(bytes, std::max(bytes, loan_), block_));
    }
    Extent& extent = extents_[top_.extent];
    const Offset room = std::ssize(extent) - top_.used;
    if (bytes <= room) break;
    if (top_.extent + 1 < extents_.size()) continue;
    // The stack comes back to the rest of this extent only after it has come back below the present top.
    pool_->shorten(extent, top_.used);
  }
  std::byte* const array = extents_[top_.extent].data() + top_.used;
  top_.used += bytes;
  return array;
}

// The array ends at the top, in the present extent.
void Arena::shorten_last_bytes(Offset bytes, Offset kept) { top_.used -= whole_lines(bytes) - whole_lines(kept); }

void Arena::give_back_unused() noexcept {
  if (top_.extent >= extents_.size()) return;
  for (std::size_t extent = top_.extent + 1; extent < extents_.size(); ++extent) pool_->give_back(extents_[extent]);
  extents_.resize(top_.extent + 1);
  pool_->shorten(extents_.back(), top_.used);
}

void Arena::rewind(Top top) {
  top_ = top;
  if (top_.extent != 0 || top_.used != 0) return;
  for (const Extent extent : extents_) pool_->give_back(extent);
  extents_.clear();
}

}  // namespace tessolv
