// The scratch memory of one thread of a dissection, and the estimates that size it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "base/buffer.hpp"

namespace tessolv {

// A stack of uninitialised arrays. It adds a block when it is full, so an array never moves.
class Arena {
  struct Top {
    std::size_t block = 0;
    Offset used = 0;
  };

 public:
  // Gives back all that was taken during its life.
  class Frame {
   public:
    explicit Frame(Arena& arena) : arena_(arena), top_(arena.top_) {}
    ~Frame() { arena_.top_ = top_; }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

   private:
    Arena& arena_;
    Top top_;
  };

  // Gives an arena that has no block yet one that should last for the bisection of n vertices and m adjacency entries.
  void allocate_memory(Offset n, Offset m);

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

 private:
  void* take_bytes(Offset bytes);

  std::vector<Buffer<std::byte>> blocks_;
  Top top_;
};

// Estimates in ints for a graph of n vertices and m adjacency entries, of which each coarsening keeps the fractions
// vfrac and efrac: the graphs and partitions of one bisection, and the work arrays beside them.
Offset estmem_mlevelnesteddissection(Offset n, Offset m, double vfrac, double efrac);
Offset estmem_local(Offset n, Offset m);

}  // namespace tessolv
