/*
 * Prints the report of one call to standard output, section by section. statistics_fc_ is the way
 * in and fixes the order: banner and phases, then times, method, system, ordering and structure of
 * the factors, and at last the operation count if the phase went beyond analysis. The helpers keep
 * no state of their own; they read the call, its timers and what is stored in Basic. A phase that
 * runs no stages ends early, with a line about the deleted factor.
 */
#include <array>

#include "base/messages.hpp"
#include "control/reports.hpp"

namespace tessolv {
namespace {

// Indexed by the value of a Timer, so the order must be that of the enum. A missing entry would
// compile and leave a null pointer for %s.
constexpr std::array<const char*, Timers::count> tname{
    "fulladj:", "reorder:", "symbfct:", "parlist:", "A to LU:", "numfct :", "solve  :", "cgs    :"};
// Indexed by phase number less one. The trailing blanks belong to the format: first 2 and last 3
// give "( factorize to solve )".
constexpr std::array pname{"reorder ", "factorize ", "solve "};

// Each name is padded to 17 characters, which keeps the banner at one width.
const char* type_name(MatrixType type) {
  using enum MatrixType;
  switch (type) {
    case real_structural: return "real struct. sym.";
    case real_definite: return "symm. posit. def.";
    case real_indefinite: return "symmetric indef. ";
    case complex_structural: return "compl. str. sym. ";
    case hermitian_definite: return " Herm. pos. def. ";
    case hermitian_indefinite: return "Hermitian indef. ";
    case complex_symmetric: return "complex symmetr. ";
    case real_unsymmetric: return "real nonsymmetric";
    case complex_unsymmetric: return " complex nonsym. ";
  }
  // Reached only by a value that is none of the enumerators; the banner then goes without a name.
  return "";
}

// The line passes through "%s", so a percent sign in it is printed as it stands. Without an
// argument this prints an empty line.
void text(const char* line = "") { print_line(stdout, "%s", line); }
// Labels are padded to 48 characters to line the values up; a longer label would push its value to
// the right.
void figure(const char* label, long long value) { print_line(stdout, "             %-48s%lld", label, value); }

void print_info_tessolv_(MatrixType type) {
  text();
  print_line(stdout, "================  TESSOLV: solving a %s system  ================", type_name(type));
}

void print_summary(Phase phase) {
  text();
  text();
  if (phase.runs_stages()) {
    // Relies on first() and last() lying between 1 and 3 whenever runs_stages() holds.
    print_line(stdout, "Summary TESSOLV: ( %sto %s)", pname[phase.first() - 1], pname[phase.last() - 1]);
  } else {
    text("Summary TESSOLV: ( clean )");
  }
  text("==================");
  text();
}

// The malloc figure is what remains of the total after the stages, so stages must not be timed
// inside one another. With 2.0 s in total and stages of 0.5 and 1.2 s, it is 0.3 s.
void print_times(const Timers& timers, int iterations) {
  text("Times:");
  text("======");
  text();
  // Read before the stage lines are printed, so that printing them is not charged to malloc.
  const double until_report = timers.total();
  double in_stages = 0;
  for (int slot = 0; slot < Timers::count; ++slot) {
    // Empty means that the stage did not run; one that ran in 0 s still gets its line.
    const std::optional<double> seconds = timers[Timer{slot}];
    if (!seconds) continue;
    if (Timer{slot} == Timer::iteration) {
      print_line(stdout, "      %s %f s cgx iterations %d", tname[slot], *seconds, iterations);
    } else {
      print_line(stdout, "      Time %s %f s", tname[slot], *seconds);
    }
    in_stages += *seconds;
  }
  print_line(stdout, "      Time malloc : %f s", until_report - in_stages);  // all that lies between the stages
  // The clock has run on since until_report, and the difference is the time spent printing: 2.00 s
  // and then 2.01 s show as 0.01.
  const double total = timers.total();
  print_line(stdout, "      Time total  : %f s total - sum: %f s", total, total - until_report);
  text();
}

void print_method(const Settings& settings) {
  text("Statistics:");
  text("===========");
  print_line(stdout, " < Parallel Direct Factorization with #processors: >             %d", settings.nproc);
  if (settings.single_precision) {
    text(" < Using TESSOLV in 32-bit for factorization/solve >");
    text();
  }
  // One of the three lines is printed, and the number of threads matters only if the first does
  // not apply.
  if (settings.iteration >= 1) {
    text(" < Hybrid Solver TESSOLV with CGS/CG Iteration >");
  } else if (settings.nproc > 1) {
    text(" < Numerical Factorization with BLAS3 and O(n) synchronization >");
  } else {
    text(" < Numerical Factorization with Level-3 BLAS performance >");
  }
  text();
  text(settings.transposed ? " < Linear system Ax = b> <transpose>" : " < Linear system Ax = b>");
}

void print_system(const Call& call) {
  // A double, because n·n leaves the range of a 32-bit integer from n = 46341 on. For n = 4 and 10
  // entries the density printed is 62.5.
  const double n = call.matrix.n();
  figure("#equations:", call.matrix.n());
  figure("#non-zeros in A:", call.matrix.pattern.entries());
  print_line(stdout, "             non-zeros in A (%%):                             %f",
             100.0 * call.matrix.pattern.entries() / (n * n));
  figure("#right-hand sides:", call.nb);
  text();
}

void print_ordering(const Settings& settings) {
  text("< Factors L and U >");
  if (settings.ordering == OrderingMethod::minimum_degree) {
    text("< preprocessing with multiple minimum degree, tree height >");
    text("< reduction for efficient parallel factorization >");
  }
  figure("#columns for each panel:", settings.panel_width);
  figure("# of independent subgraphs:", 0);
  // A permutation from the caller takes precedence over the ordering method, whichever is set.
  if (settings.caller_order) {
    text(" < preprocessing with input permutation >");
  } else if (settings.ordering == OrderingMethod::constrained_minimum_degree) {
    text(" < preprocessing with multiple minimum degree with constraints >");
    text(" < with multiple minimum degree on the separator nodes         >");
  } else if (settings.ordering == OrderingMethod::nested_dissection) {
    text(" < preprocessing with state of the art partitioning metis>");
  }
}

// All 0 after an analysis that failed.
void print_structure(const std::optional<Analysis>& analysis) {
  // nnz_u is set explicitly, so its 0 does not depend on the field's own default.
  const AnalysisFigures figures = analysis ? analysis->figures : AnalysisFigures{.nnz_u = 0};
  figure("#supernodes:", analysis ? analysis->supernodes.count() : 0);
  figure("size of largest supernode:", figures.longest_chain);
  figure("number of nonzeros in L", figures.nnz_l);
  figure("number of nonzeros in U", figures.nnz_u);
  // %g keeps six significant digits: a sum of 1234567 appears as 1.23457e+06.
  print_line(stdout, "             number of nonzeros in L+U                       %g",
             static_cast<double>(figures.nnz_l + figures.nnz_u));
}

void print_operations(const Basic& basic, int matrix_number) {
  print_line(stdout, "             mflop   for the numerical factorization:       %f", basic.mflop);
  // The rate needs a stored factor for this matrix number and a time above 0 to divide by. 500
  // mflop in 0.25 s give 2000.
  if (const auto entry = basic.factors.find(matrix_number); entry != basic.factors.end() && entry->second.seconds > 0)
    print_line(stdout, "             mflop/s for the numerical factorization:       %f",
               basic.mflop / entry->second.seconds);
}

}  // namespace

// The type and the method come from basic.settings, so the settings of this call must have been
// read before. The phase is passed separately because the one carried out can differ from
// call.phase.
void statistics_fc_(const Call& call, Phase phase, const Basic& basic, const Timers& timers) {
  print_info_tessolv_(basic.settings.type);
  print_summary(phase);
  if (!phase.runs_stages()) {
    print_line(stdout, " L&U for matrix number %d deleted", call.matrix_number);
    return text();
  }
  print_times(timers, call.iparam[Param::iteration_report]);
  print_method(basic.settings);
  print_system(call);
  print_ordering(basic.settings);
  print_structure(basic.analysis);
  if (phase.last() > 1) print_operations(basic, call.matrix_number);
}

}  // namespace tessolv
