/*
 * Hands records over to a handle, which then owns them, and frees them.
 */
#include "control/handle.hpp"

#include "control/basic.hpp"

namespace tessolv {

void Handle::adopt(std::unique_ptr<Basic> record) const {
  delete basic();
  set(Slot::in_use, std::uintptr_t{1});
  set(Slot::basic, record.release());
}

void Handle::adopt(std::unique_ptr<IterativeState> state) const {
  delete iterative();
  set(Slot::in_use, std::uintptr_t{1});
  set(Slot::iterative, state.release());
}

// The deletes must come first, because clear wipes the pointers they use.
void Handle::release() const noexcept {
  delete iterative();
  delete basic();
  clear();
}

}  // namespace tessolv
