// Ownership of the layer's C records and arrays. Callers release some of them with free, so all come from malloc.
// Everything here but the two try_ functions throws std::bad_alloc, which a C entry turns into a null result.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "base/failure.hpp"
#include "base/scalar.hpp"

namespace tessolv::itex {

template <auto release>
struct ReleaseWith {
  template <class Record>
  void operator()(Record* record) const noexcept {
    release(record);
  }
};

// A record with the routine that releases it. A record is zero when made, so that one half built can be released too.
template <class Record, auto release>
using Owned = std::unique_ptr<Record, ReleaseWith<release>>;

inline void free_block(void* block) noexcept { std::free(block); }

// A record that does not own the arrays it points at.
template <class Record>
using Wrapper = Owned<Record, free_block>;
template <class T>
using CArray = Owned<T[], free_block>;

// The size of a block in bytes, or 0 if there can be none that large. An empty block still has an address.
inline std::size_t block_size(Offset count, std::size_t size) noexcept {
  std::ptrdiff_t bytes;
  if (count < 0 || __builtin_mul_overflow(count, size, &bytes)) return 0;
  return std::max<std::size_t>(bytes, 1);
}

inline void* try_reallocate(void* block, Offset count, std::size_t size) noexcept {
  const std::size_t bytes = block_size(count, size);
  return bytes ? std::realloc(block, bytes) : nullptr;
}

inline void* try_allocate_zeroed(Offset count, std::size_t size) noexcept {
  const std::size_t bytes = block_size(count, size);
  return bytes ? std::calloc(bytes, 1) : nullptr;
}

template <class T>
T* or_bad_alloc(T* block) {
  if (!block) throw std::bad_alloc();
  return block;
}

template <class T>
T* allocate(Offset count) {
  return static_cast<T*>(or_bad_alloc(try_reallocate(nullptr, count, sizeof(T))));
}

template <class T>
T* allocate_zeroed(Offset count = 1) {
  return static_cast<T*>(or_bad_alloc(try_allocate_zeroed(count, sizeof(T))));
}

// On failure `array` stays as it was.
template <class T>
void reallocate(T*& array, Offset count) {
  array = static_cast<T*>(or_bad_alloc(try_reallocate(array, count, sizeof(T))));
}

// A count that a record must hold in 32 bits. One that does not fit is a request for too much memory.
inline Index checked_count(Offset count) {
  if (count < 0 || count > std::numeric_limits<Index>::max()) throw std::bad_alloc();
  return static_cast<Index>(count);
}

// The body of a C entry that returns a new record: make() returns its owner.
template <class Make>
auto hand_over(Make&& make) noexcept {
  using Pointer = decltype(make().release());
  return or_on_failure<Pointer>(nullptr, [&] { return make().release(); });
}

}  // namespace tessolv::itex
