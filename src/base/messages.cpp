/*
 * Prints one formatted line while holding the stream's own lock.
 */
#include "base/messages.hpp"

#include <cstdarg>

namespace tessolv {

void print_line(std::FILE* stream, const char* format, ...) noexcept {
  std::va_list values;
  va_start(values, format);
  // The lock is recursive, so the stdio calls below can retake it.
  flockfile(stream);
  std::vfprintf(stream, format, values);
  std::fputc('\n', stream);
  std::fflush(stream);
  funlockfile(stream);
  va_end(values);
}

}  // namespace tessolv
