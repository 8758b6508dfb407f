// The memory of a dissection: one pool that its threads share, a stack of scratch arrays for each thread, and the
// estimates that size them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "base/buffer.hpp"

namespace tessolv {

using Extent = std::span<std::byte>;

// What the threads of one dissection borrow: the scratch of their bisections, and the graphs that wait for theirs. An
// arena gives back all that it holds as soon as it is empty, so that the threads together hold about what the pieces
// in their hands need at once, and not each the most that its largest piece ever needed. A loan comes from the first
// block that can hold it, at the lowest free address there, where the pages are most likely touched already: the
// pages that a pool has once touched stay with the process until the pool ends, so memory that nobody has touched is
// the last resort. Sizes are rounded up to 64.
class ArenaPool {
 public:
  // Up to `wanted` bytes and at least `least`: from the first free extent that holds a quarter of `wanted`, or else
  // from the first that holds `least`. If none does, adds a block of at least `block` bytes. Throws std::bad_alloc.
  Extent borrow(Offset least, Offset wanted, Offset block);
  // Gives back all but the first `length` bytes, or all of a loan. Neither allocates.
  void shorten(Extent& extent, Offset length) noexcept;
  void give_back(Extent extent) noexcept;

 private:
  struct Free {
    std::size_t block;
    Offset offset, length;
  };

  std::size_t block_of(const std::byte* address) const;
  Extent carve(std::vector<Free>::iterator free, Offset bytes);
  void release(Extent extent) noexcept;

  std::mutex lock_;
  std::vector<Buffer<std::byte>> blocks_;  // a block's memory stays where it is
  // By block and offset, no two touching, so no more than there are blocks and loans: borrow() keeps room for that.
  std::vector<Free> free_;
  Offset loans_ = 0;
};

// Ints borrowed from a pool for as long as they live, or taken from the heap if there is no pool. Not initialised.
class PooledInts {
 public:
  PooledInts() = default;
  PooledInts(ArenaPool* pool, Offset count);
  PooledInts(PooledInts&& other) noexcept
      : pool_(std::exchange(other.pool_, nullptr)),
        loan_(std::exchange(other.loan_, {})),
        heap_(std::move(other.heap_)) {}
  PooledInts& operator=(PooledInts&& other) noexcept {
    PooledInts old(std::move(*this));
    pool_ = std::exchange(other.pool_, nullptr);
    loan_ = std::exchange(other.loan_, {});
    heap_ = std::move(other.heap_);
    return *this;
  }
  ~PooledInts() {
    if (pool_) pool_->give_back(loan_);
  }

  Index* data() { return pool_ ? ints_of(loan_) : heap_.data(); }
  const Index* data() const { return pool_ ? ints_of(loan_) : heap_.data(); }
  Index& operator[](Offset i) { return data()[i]; }

 private:
  static Index* ints_of(Extent loan) {
    void* const start = loan.data();
    return static_cast<Index*>(start);
  }

  ArenaPool* pool_ = nullptr;
  Extent loan_;
  Buffer<Index> heap_;
};

// A stack of uninitialised arrays on memory from a pool. An array never moves: when an extent is full, the stack goes
// on in the next one.
class Arena {
  struct Top {
    std::size_t extent = 0;
    Offset used = 0;
  };

 public:
  // Gives back all that was taken during its life.
  class Frame {
   public:
    explicit Frame(Arena& arena) : arena_(arena), top_(arena.top_) {}
    ~Frame() { arena_.rewind(top_); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

   private:
    Arena& arena_;
    Top top_;
  };

  // An arena with a pool of its own, or one that shares a pool with the other threads of a dissection.
  Arena() : own_pool_(std::make_unique<ArenaPool>()), pool_(own_pool_.get()) {}
  explicit Arena(ArenaPool& pool) : pool_(&pool) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { rewind({}); }

  // Sizes the loans for the bisection of n vertices and m adjacency entries. If the pool has no room, it adds a block
  // that should last for the whole bisection.
  void allocate_memory(Offset n, Offset m);

  ArenaPool& pool() const { return *pool_; }

  template <class T>
  std::span<T> take(Offset count) {
    return {static_cast<T*>(take_bytes(count * Offset{sizeof(T)})), static_cast<std::size_t>(count)};
  }

  template <class T>
  std::span<T> take(Offset count, T value) {
    const std::span<T> array = take<T>(count);
    std::fill(array.begin(), array.end(), value);
    return array;
  }

  // Keeps the first `count` elements of the array taken last; what follows them is taken next.
  template <class T>
  std::span<T> shorten_last(std::span<T> array, Offset count) {
    shorten_last_bytes(std::ssize(array) * Offset{sizeof(T)}, count * Offset{sizeof(T)});
    return array.first(static_cast<std::size_t>(count));
  }

  // Gives the pool what the stack holds above its top, which the next arrays would otherwise take.
  void give_back_unused() noexcept;

 private:
  void* take_bytes(Offset bytes);
  void shorten_last_bytes(Offset bytes, Offset kept);
  void rewind(Top top);  // gives everything back to the pool if that empties the stack

  std::unique_ptr<ArenaPool> own_pool_;
  ArenaPool* pool_;
  Offset block_ = 0, loan_ = 0;  // bytes
  std::vector<Extent> extents_;
  Top top_;
};

// Estimates in ints for a graph of n vertices and m adjacency entries, of which each coarsening keeps the fractions
// vfrac and efrac: the graphs and partitions of one bisection, and the work arrays beside them.
Offset estmem_mlevelnesteddissection(Offset n, Offset m, double vfrac, double efrac);
Offset estmem_local(Offset n, Offset m);

}  // namespace tessolv
