// The build switches, as constants.
#pragma once

namespace tessolv {

inline constexpr bool threaded_build = TESSOLV_THREADS;
inline constexpr bool macos_variant = TESSOLV_MACOS_VARIANT;

}  // namespace tessolv
