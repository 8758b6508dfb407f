/*
 * Turns a failure into lines on standard error and into the error number that the caller gets. The
 * overloads of error_info_fc_ print a header, then either details by the kind of failure or a line
 * made beforehand, and stay silent at message level 0. The number they return comes from
 * public_error whether or not anything was printed. report_impossible_release does the same job
 * for a release that comes without a Failure.
 */
#include <array>

#include "base/messages.hpp"
#include "control/reports.hpp"
#include "control/stages.hpp"

namespace tessolv {
namespace {

// Indexed by the negated error value less 1, so −1 takes the first text and −2 the second. The
// order must follow the values of Error, and a new value needs an entry here.
constexpr std::array serror_class{"sequence_ido,parameters ", "insufficient_memory     ", "reordering_phase        ",
                                  "numerical_factorization ", "internal_error,unclass. ", "prereordering_mtype11,13",
                                  "internal_error,unclass. ", "32-bit overflow problem "};
// Position in this list, counted from 1, is the block code divided by −100, so the order must
// agree with BlockName.
constexpr std::array mem_name{"BASIC   ", "FACT_ADR", "LOC_INT1", "STRUC_S0", "WORK_I0 ", "STRUC_S1", "STRUC_S2",
                              "STRUC_FI", "LOC_INT2", "UP_UPLEN", "FACT_L&U", "WORK_R0 ", "CGS_ARR "};

void print_header(const Failure& failure) {
  print_line(stderr, "*** error TESSOLV  (%s) error_num= %d", serror_class[-static_cast<int>(failure.error) - 1],
             failure.code);
}

void print_memory(const Failure& failure, const MemoryFigures& memory) {
  const long long bytes = failure.bytes, peak = memory.peak, permanent = memory.permanent, factor = memory.factor;
  // Codes fall from one block to the next, so a greater code than that of fact_lu means a block
  // before it, for which the peak counts. From fact_lu on, what is held is the permanent part and
  // one factor.
  const long long held = failure.code > static_cast<int>(BlockName::fact_lu) ? peak : permanent + factor;
  // Code −250 gives 2 and so FACT_ADR. The clamp keeps the index inside the list: code 0 gives the
  // first name, −5000 the last.
  print_line(stderr, "*** error tessolv (memory allocation) %s, size to allocate: %lld bytes",
             mem_name[std::clamp<int>(-failure.code / 100, 1, mem_name.size()) - 1], bytes);
  // The division drops the remainder and the 1 makes up for it: 5000 bytes count as 5 kbyte, and
  // so do exactly 4096.
  print_line(stderr, "total memory wanted here: %lld kbyte", held + bytes / 1024 + 1);
  print_line(stderr, "symbolic (max): %lld symbolic (permanent): %lld real(incl. 1 factor): %lld", peak, permanent,
             factor);
}

void print_numerical(const Call& call, int code) {
  // Neither had anything to do with a pivot or an iteration, of which the lines below speak.
  if (code == refinement_diverged)
    return print_line(stderr, "*** error tessolv: iterative refinement diverged, x is its best iterate");
  if (code == solution_not_finite) return print_line(stderr, "*** error tessolv: solution not finite, though b is");
  const int iterations = call.iparam[Param::iteration_report];
  // There is no return here, so one of the lines below follows this one.
  if (code == refinement_stalled)
    print_line(stderr, "*** error tessolv: iterative refinement contraction rate greater 0.9, interrupt");
  // A negative iteration report selects the CGS line even if the code is a different one.
  if (code == iteration_failed || iterations < 0) {
    print_line(stderr, "*** error tessolv: cgs error iparam(20) %d", iterations);
  } else if (is_definite(call.matrix.type)) {
    print_line(stderr, "*** error tessolv: zero or neg. pivot, A not spd");
  } else {
    print_line(stderr, "*** error tessolv: zero pivot");
  }
}

// An input error has no case here, since a Refusal brings its own line through the other overload.
void print_details(const Call& call, const Failure& failure, const MemoryFigures& memory) {
  switch (failure.error) {
    case Error::memory: return print_memory(failure, memory);
    case Error::reordering:
    case Error::overflow: return print_line(stderr, "*** error tessolv: reordering, symb. factorization");
    case Error::numerical: return print_numerical(call, failure.code);
    case Error::internal: return print_line(stderr, "*** error tessolv: unclassified error");
    case Error::matching:
      // The negated code is the number of equations: code −7 with n = 10 prints 7 out of 10.
      print_line(stderr, "*** error tessolv: preordering failed after %d neqns out of %d", -failure.code,
                 call.matrix.n());
      return print_line(stderr, "struct. sing. or input/parameter problem (matrixtype 11,13)");
    default: return;
  }
}

// A silent caller sees no line that says what was wrong with the input, and gets the unclassified error for it.
int public_error(const Call& call, Error error) {
  return static_cast<int>(error == Error::input && call.message_level == 0 ? Error::unclassified : error);
}

}  // namespace

int error_info_fc_(const Call& call, const Failure& failure, const MemoryFigures& memory) {
  if (call.message_level != 0) {
    print_header(failure);
    print_details(call, failure, memory);
  }
  return public_error(call, failure.error);
}

// The line goes through %s, so a percent sign in it is printed and not taken as a conversion.
int error_info_fc_(const Call& call, const Failure& failure, const char* line) {
  if (call.message_level != 0) {
    print_header(failure);
    print_line(stderr, "%s", line);
  }
  return public_error(call, failure.error);
}

int error_info_fc_(const Call& call, const Refusal& refusal) {
  return error_info_fc_(call, refusal, refusal.line.data());
}

// A negative ido prints its line at any message level and returns Error::input directly, past
// public_error. Other phases follow the usual rule for a silent caller.
int report_impossible_release(const Call& call) {
  if (call.phase.ido < 0) {
    print_line(stderr, "*** error tessolv: internal error");
    return static_cast<int>(Error::input);
  }
  if (call.message_level != 0) {
    print_line(stderr, "*** error TESSOLV  (contradictory input, initialization failed)");
    print_line(stderr, "handle=0 ?? ido= %d", call.phase.ido);
  }
  return public_error(call, Error::input);
}

}  // namespace tessolv
