// A run of consecutive positions or supernodes.
#pragma once

#include "base/scalar.hpp"

namespace tessolv {

// The first and last member of a range; last = first − 1 when it is empty.
struct Range {
  Index first = 0, last = -1;
};

}  // namespace tessolv
