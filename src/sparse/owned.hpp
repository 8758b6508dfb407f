// Ownership of the C records. They and their arrays come from malloc, because callers release some of them with free.
// Whatever allocates here throws std::bad_alloc and leaks nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <span>

#include "tessolv/records.h"

namespace tessolv {

struct Free {
  void operator()(void* memory) const noexcept { std::free(memory); }
};

template <class T>
using CArray = std::unique_ptr<T[], Free>;

// Resizes the array, which may be null, and keeps its leading elements. On failure it stays as it was.
// An empty array is not null.
template <class T>
void resize_array(T*& array, std::size_t count) {
  if (count > std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T)) throw std::bad_alloc();
  void* const resized = std::realloc(static_cast<void*>(array), std::max<std::size_t>(count, 1) * sizeof(T));
  if (!resized) throw std::bad_alloc();
  array = static_cast<T*>(resized);
}

template <class T>
CArray<T> new_array(std::size_t count) {
  T* array = nullptr;
  resize_array(array, count);
  return CArray<T>(array);
}

template <class T>
CArray<T> new_zeroed_array(std::size_t count) {
  CArray<T> array(static_cast<T*>(std::calloc(std::max<std::size_t>(count, 1), sizeof(T))));
  if (!array) throw std::bad_alloc();
  return array;
}

template <class T>
CArray<T> copy_array(const T* source, std::size_t count) {
  CArray<T> array = new_array<T>(count);
  std::copy_n(source, count, array.get());
  return array;
}

// Each frees a record with what it owns, and ignores null.
void free_record(::perm* record) noexcept;
void free_record(bitvec* record) noexcept;
void free_record(prioq* record) noexcept;
void free_record(permcycle* record) noexcept;
void free_record(jdxlist* record) noexcept;

struct FreeRecord {
  template <class Record>
  void operator()(Record* record) const noexcept {
    free_record(record);
  }
};

template <class Record, class Deleter = FreeRecord>
using Owned = std::unique_ptr<Record, Deleter>;

// A record with the given fields. Give it arrays only afterwards, so that a failure here cannot strand them.
template <class Record, class Deleter = FreeRecord>
Owned<Record, Deleter> new_record(const Record& fields = {}) {
  Owned<Record, Deleter> record(new_array<Record>(1).release());
  *record = fields;
  return record;
}

}  // namespace tessolv
