// The codes that the failures of the analysis carry into the error report.
#pragma once

#include "base/failure.hpp"

namespace tessolv {

inline constexpr int structure_inconsistent = -180;  // with Error::reordering
inline constexpr int structure_too_large = -182;     // with Error::overflow

}  // namespace tessolv
