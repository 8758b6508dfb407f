// The large arrays of the orderings go by name when memory runs out, so that an entry which then ends the process can
// say which array it could not have, and how large.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "base/scalar.hpp"

namespace tessolv {

// Still a std::bad_alloc to every caller that reports a lack of memory in its own way.
class ArrayShortage : public std::bad_alloc {
 public:
  ArrayShortage(const char* array, Offset bytes) : array_(array), bytes_(bytes) {}
  const char* what() const noexcept override { return "tessolv::ArrayShortage"; }

  const char* array() const { return array_; }
  Offset bytes() const { return bytes_; }

 private:
  const char* array_;
  Offset bytes_;
};

// Runs make(), which asks for `bytes` for `array`. An array named further in keeps its name.
template <class Make>
decltype(auto) named_array(const char* array, Offset bytes, Make&& make) {
  try {
    return make();
  } catch (const ArrayShortage&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw ArrayShortage(array, bytes);
  }
}

// Says, as an entry without an error word does, which array could not be had, and aborts.
void exit_for_want_of(const char* array, std::size_t bytes);

template <class T>
std::vector<T> named_vector(const char* array, Offset count, const T& value = T()) {
  return named_array(array, count * Offset{sizeof(T)},
                     [&] { return std::vector<T>(static_cast<std::size_t>(count), value); });
}

}  // namespace tessolv
