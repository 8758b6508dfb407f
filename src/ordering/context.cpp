/*
 * Reads the processor clock, prints the timing table and ends the process with a message on a
 * fatal error. Timed subtracts the clock when a scope opens and adds it when the scope closes, so
 * a slot holds seconds only once its scopes have ended, and print_timers has to come after that. A
 * failed allocation goes through METIS_errexit, which formats, prints and aborts.
 */
#include "ordering/context.hpp"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "base/failure.hpp"
#include "ordering/named_arrays.hpp"
#include "tessolv/kernels/dissection.h"

namespace tessolv {

double METIS_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void exit_for_want_of(const char* array, std::size_t bytes) {
  METIS_errexit("***Memory allocation failed for %s. Requested size: %zu bytes", array, bytes);
}

void print_timers(std::span<const double, 16> timers) {
  // A nonzero further reaches the slots that have no name of their own: auxiliary is 10, so 2
  // reads slot 12.
  const auto line = [&](const char* title, NDTimer timer, int further = 0) {
    std::printf("\n%s %7.3f", title, timers[static_cast<int>(timer) + further]);
  };
  std::printf("\nTiming Information -------------------------------------------------");
  line(" Multilevel: \t\t", NDTimer::total);
  line("     Coarsening: \t\t", NDTimer::coarsening);
  line("            Matching: \t\t\t", NDTimer::matching);
  line("            Contract: \t\t\t", NDTimer::contraction);
  line("     Initial Partition: \t", NDTimer::initial_partition);
  line("   Construct Separator: \t", NDTimer::separator);
  line("     Uncoarsening: \t\t", NDTimer::uncoarsening);
  line("          Refinement: \t\t\t", NDTimer::refinement);
  line("          Projection: \t\t\t", NDTimer::projection);
  line("     Splitting: \t\t", NDTimer::splitting);
  line("          AUX1: \t\t", NDTimer::auxiliary);
  line("          AUX2: \t\t", NDTimer::auxiliary, 1);
  line("          AUX3: \t\t", NDTimer::auxiliary, 2);
  std::printf("\n********************************************************************\n");
}

}  // namespace tessolv

void METIS_errexit(const char* format, ...) {
  char message[256];
  std::va_list arguments;
  va_start(arguments, format);
  // A message longer than 255 characters is cut off here instead of overrunning the buffer.
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  std::printf("Error! %s", message);
  tessolv::abort_process();
}
