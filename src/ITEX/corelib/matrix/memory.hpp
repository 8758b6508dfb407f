// Ownership of the layer's C records and arrays. Callers release some of them with free, so all come from malloc.
// Whatever allocates throws std::bad_alloc, which a C entry turns into a null result.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <utility>

#include "base/failure.hpp"
#include "base/scalar.hpp"
#include "sparse/owned.hpp"

namespace tessolv::itex {

// The deleter of an Owned record that has a release routine of its own. Make the record zero, so that one half built
// can be released too.
template <auto release>
struct ReleaseWith {
  template <class Record>
  void operator()(Record* record) const noexcept {
    release(record);
  }
};

// A record that does not own the arrays it points at.
template <class Record>
using Wrapper = Owned<Record, Free>;

// The result of a routine that reports a lack of memory by a null pointer.
template <class T>
T* or_bad_alloc(T* made) {
  if (!made) throw std::bad_alloc();
  return made;
}

inline std::size_t array_length(Offset count) {
  if (!std::in_range<std::size_t>(count)) throw std::bad_alloc();
  return static_cast<std::size_t>(count);
}

// Arrays for the fields of a record, which then owns them.
template <class T>
T* allocate(Offset count) {
  return new_array<T>(array_length(count)).release();
}

template <class T>
T* allocate_zeroed(Offset count = 1) {
  return new_zeroed_array<T>(array_length(count)).release();
}

// On failure `array` stays as it was.
template <class T>
void reallocate(T*& array, Offset count) {
  resize_array(array, array_length(count));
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
