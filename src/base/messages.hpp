// Text for the caller. A line is written whole and flushed, so that lines of different threads do not mix.
#pragma once

#include <cstdio>

namespace tessolv {

[[gnu::format(printf, 2, 3)]] void print_line(std::FILE* stream, const char* format, ...) noexcept;

inline void print_empty_line(std::FILE* stream) noexcept { print_line(stream, "%s", ""); }

}  // namespace tessolv
