// An owning array that is not initialised, so that the thread which fills a page is the first to touch it.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "base/scalar.hpp"

namespace tessolv {

// Aligned to a cache line, and on huge pages when large. Throws std::bad_alloc, also if the size overflows.
void* allocate_uninitialised(Offset count, std::size_t element_size);
void release_uninitialised(void* memory) noexcept;

template <class T>
class Buffer {
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  Buffer() = default;
  explicit Buffer(Offset size) : memory_(static_cast<T*>(allocate_uninitialised(size, sizeof(T)))), size_(size) {}
  Buffer(Buffer&& other) noexcept : memory_(std::move(other.memory_)), size_(std::exchange(other.size_, 0)) {}
  Buffer& operator=(Buffer&& other) noexcept {
    memory_ = std::move(other.memory_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  // Makes room for at least `size` elements. Growing loses the contents.
  void ensure(Offset size) {
    if (size <= size_) return;
    *this = Buffer();
    *this = Buffer(size);
  }

  Offset size() const { return size_; }
  T* data() { return memory_.get(); }
  const T* data() const { return memory_.get(); }
  T* begin() { return data(); }
  const T* begin() const { return data(); }
  T* end() { return data() + size_; }
  const T* end() const { return data() + size_; }
  T& operator[](Offset i) { return data()[i]; }
  const T& operator[](Offset i) const { return data()[i]; }

 private:
  struct Release {
    void operator()(T* memory) const noexcept { release_uninitialised(memory); }
  };
  std::unique_ptr<T, Release> memory_;
  Offset size_ = 0;
};

}  // namespace tessolv
