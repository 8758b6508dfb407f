// The caller's handle: 64 pointer-sized slots, all 0 when fresh. No record points back at it, so it may be copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tessolv {

struct Basic;

// What the iterative path keeps between calls. The direct solver knows only how to release it.
class IterativeState {
 public:
  virtual ~IterativeState() = default;
  // Frees what belongs to one matrix number; false if the handle cannot have that number.
  virtual bool release(int matrix_number) noexcept = 0;
};

class Handle {
 public:
  static constexpr int slots = 64;

  explicit Handle(void* words) : words_(static_cast<std::byte*>(words)) {}

  bool is_fresh() const { return get<std::uintptr_t>(Slot::in_use) == 0; }
  Basic* basic() const { return get<Basic*>(Slot::basic); }
  IterativeState* iterative() const { return get<IterativeState*>(Slot::iterative); }
  void adopt(std::unique_ptr<Basic> record) const;
  void adopt(std::unique_ptr<IterativeState> state) const;

  // A call was served that needed no record, so releasing this handle is no mistake even though it is fresh.
  bool served() const { return get<std::uintptr_t>(Slot::served) != 0; }
  void mark_served() const { set(Slot::served, std::uintptr_t{1}); }

  // Frees every record and leaves the handle fresh.
  void release() const noexcept;
  // Makes a handle fresh without looking at what it holds.
  void clear() const { std::memset(words_, 0, slots * sizeof(void*)); }

 private:
  enum class Slot { in_use = 0, basic = 1, served = 2, iterative = 3 };

  // A Fortran caller may declare the handle as integers of any size, so the slots need not be aligned.
  template <class Word>
  Word get(Slot slot) const {
    Word word;
    std::memcpy(static_cast<void*>(&word), address(slot), sizeof(void*));
    return word;
  }
  template <class Word>
  void set(Slot slot, Word word) const {
    std::memcpy(address(slot), static_cast<const void*>(&word), sizeof(void*));
  }
  std::byte* address(Slot slot) const { return words_ + static_cast<std::size_t>(slot) * sizeof(void*); }

  std::byte* words_;
};

}  // namespace tessolv
