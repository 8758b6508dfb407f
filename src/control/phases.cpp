/*
 * Carries a call from its phase number to an error code. Releases branch off first; other calls go
 * through ini_basic_fc_, accept and run_stages in that order, sharing the Basic that the handle
 * owns. Failures on that path end as return values, because an exception leaving the noexcept
 * entry point would terminate the program.
 */
#include "control/phases.hpp"

#include "control/reports.hpp"
#include "control/stages.hpp"

namespace tessolv {
namespace {

constexpr int no_such_factor = 100, no_analysis = 100000;

int release_all(const Call& call) {
  if (!call.handle.is_fresh()) MemoryFigures{}.report(call.iparam);
  call.handle.release();
  return 0;
}

// False if the handle cannot have that number.
bool clean_fact_fc_(Basic& basic, int matrix_number) {
  if (matrix_number < 1 || matrix_number > basic.problem.max_fac_store) return false;
  basic.factors.erase(matrix_number);
  basic.memory = {};
  return true;
}

int release_factor(const Call& call) {
  if (call.handle.is_fresh()) return 0;
  Basic* const basic = call.handle.basic();
  IterativeState* const iterative = call.handle.iterative();
  const bool direct = basic && clean_fact_fc_(*basic, call.matrix_number);
  // The iterative release stands first so that it runs even when the direct one succeeded; an
  // error arises only if neither accepts the number.
  if (!(iterative && iterative->release(call.matrix_number)) && !direct)
    return error_info_fc_(
        call, Refusal(no_such_factor, "*** error tessolv: wrong matrix number, clean %d", call.matrix_number));

  MemoryFigures{}.report(call.iparam);
  if (direct && call.message_level > 0 && basic->settings.messages) statistics_fc_(call, call.phase, *basic, Timers{});
  return 0;
}

int release(const Call& call) {
  // A diagonal matrix solved without the handle leaves only the shortcut mark, which counts as use
  // here.
  const bool was_used =
      !call.handle.is_fresh() || call.handle.served() || call.iparam[Param::transposed] == Iparam::shortcut_mark;
  if (call.phase.ido < Phase::release_all || !was_used) return report_impossible_release(call);
  return call.phase.ido == Phase::release_all ? release_all(call) : release_factor(call);
}

// Gives a fresh handle its record. An analysis starts from an empty one, before its arguments are even looked at.
Basic& ini_basic_fc_(const Call& call) {
  const bool is_first = call.handle.basic() == nullptr;
  if (is_first) basic_block.allocate([&] { call.handle.adopt(std::make_unique<Basic>()); });
  Basic& basic = *call.handle.basic();
  if (!call.phase.analyses()) return basic;

  // Drops the stored problem and factors too, so the checks that follow compare against a Problem
  // of zeros.
  basic = {};
  if (is_first)
    basic.memory.peak = basic.memory.permanent =
        basic_block.kilobytes() + factor_table_block(call.max_fac_store).kilobytes();
  basic.memory.report(call.iparam);
  if (call.iparam[Param::use_given] == 0) call.iparam.set_defaults(call.matrix.type);
  return basic;
}

// Throws a Refusal, and then has changed nothing that the handle stores.
void accept(const Call& call, Basic& basic) {
  // Written back first, so that Settings::read sees a resolved count.
  call.iparam[Param::threads] = thread_count(call.iparam);
  // Running out of memory during the check is reported under struc_s0 with 4 * n bytes.
  Block::of_integers(BlockName::struc_s0, call.matrix.n()).allocate([&] { check_input_fc_(call, basic.problem); });
  if (!call.phase.analyses() && !basic.analysis)
    throw Refusal(no_analysis, "*** error tessolv: clean impossible (ido?)");

  // Stored only after the tests have passed, or a refused call would alter what later calls must
  // match.
  if (call.phase.analyses()) basic.problem = Problem::of(call);
  basic.settings.read(call);
}

// A Refusal is a Failure, so its handler must come first. It returns at once, while any other
// Failure still goes on to the memory figures and the statistics.
int run_stages(Run& run) {
  int error = 0;
  try {
    do_all_tessolv_fc_(run);
  } catch (const Refusal& refusal) {
    return error_info_fc_(run.call, refusal);  // a solve found an array that it needs null, before it began
  } catch (const Failure& failure) {
    error = error_info_fc_(run.call, failure, run.basic.memory);
  }
  MemoryFigures memory = run.basic.memory;
  // Added to a copy, so the vectors of refinement or iteration count for this call only.
  memory.factor += run.transient_kilobytes;
  memory.report(run.call.iparam);
  if (run.basic.settings.messages) statistics_fc_(run.call, run.phase, run.basic, run.timers);
  return error;
}

}  // namespace

int tessolv_c_(const Call& call) noexcept {
  call.iparam[Param::reserved] = 0;
  if (call.phase.ido <= Phase::release_factor) return release(call);
  try {
    if (call.phase.analyses()) check_arrays_before_analysis(call);
    Run run{call, ini_basic_fc_(call)};
    accept(call, run.basic);
    return run_stages(run);
  } catch (const Refusal& refusal) {
    return error_info_fc_(call, refusal);
  } catch (const Failure& failure) {
    return error_info_fc_(call, failure);
  } catch (const std::exception&) {
    return error_info_fc_(call, Failure(Error::internal, 0));
  }
}

}  // namespace tessolv
