/*
 * Translates iparam into the Settings that the handle keeps, and both together into the
 * AnalysisSettings of an analysis. Settings::read runs for each accepted call, and fields it does
 * not reach keep their earlier values.
 */
#include "control/settings.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/team.hpp"

namespace tessolv {
namespace {

// Narrower panels give more threads something to do at the top of the tree.
Index panel_width_for(MatrixType type, int nproc, int asked) {
  // A width asked for counts only for a stored triangle, and only from 2 up: with 8 threads,
  // asking for 1 gives 64.
  if (!stores_triangle(type)) return nproc == 1 ? 128 : nproc < 5 ? 96 : 72;
  return asked >= 2 ? asked : nproc < 5 ? 80 : 64;
}

}  // namespace

int thread_count(Iparam iparam) { return iparam[Param::threads] < 1 ? default_team() : iparam[Param::threads]; }

bool is_transposed(const Call& call) {
  const int choice = call.iparam[Param::transposed];
  return choice != 0 && choice != Iparam::shortcut_mark && !stores_triangle(call.matrix.type);
}

SolvePart solve_part(Iparam iparam) { return solve_part_of(iparam[Param::solve_part]); }

int matching_mode(const Call& call) {
  const bool can_match = is_indefinite(call.matrix.type) || is_unsymmetric(call.matrix.type);
  return can_match ? std::max(call.iparam[Param::matching], 0) : 0;
}

void Settings::read(const Call& call) {
  const Iparam iparam = call.iparam;
  type = call.matrix.type;
  messages = call.message_level != 0;
  nproc = thread_count(iparam);
  panel_width = panel_width_for(call.matrix.type, nproc, iparam[Param::panel_width]);
  const int method = iparam[Param::ordering];
  // Methods outside 0 to 2 fall back to nested dissection.
  ordering = method < 0 || method > 2 ? OrderingMethod::nested_dissection : OrderingMethod{method};
  caller_order = iparam[Param::permutation] > 0;
  perturbation_exponent = iparam[Param::perturbation];
  bunch_kaufman = iparam[Param::pivoting] != 0;
  transposed = is_transposed(call);
  part = solve_part(iparam);
  iteration = iparam[Param::iteration];
  // With any other value the fields below keep what they held, and iteration stays undivided.
  if (iparam[Param::use_given] != 1) return;

  // The last digit stays as the iteration and the digits before it set the tolerance: 61 becomes 1
  // with about 1e-6, and -62 becomes -2 with the same, since division and remainder truncate
  // toward zero.
  const int digits = std::abs(iteration / 10);
  iteration %= 10;
  tolerance = digits == 0 ? Settings{}.tolerance : std::exp(-digits * std::numbers::ln10);
  subtree_scheme = iparam[Param::factor_scheme] != 0;
  threaded_solve = iparam[Param::solve_scheme] != 0;
  threaded_dissection = iparam[Param::dissection] == 1;
  single_precision = iparam[Param::single_precision] != 0;
}

AnalysisSettings analysis_settings(const Call& call, const Settings& settings) {
  const Iparam iparam = call.iparam;
  const Index n = call.matrix.n();
  const int matching_mode = tessolv::matching_mode(call);
  const bool scaling = iparam[Param::scaling] == 1 || (iparam[Param::scaling] == 2 && iparam[Param::panel_width] > 0);
  // npart is the thread count rounded up to a power of two, at most n: 6 threads give 8 parts, or
  // 5 if n = 5. caller_perm is a view of the caller's array, not a copy.
  return {
      .nproc = settings.nproc,
      .npart = static_cast<Index>(std::min<Offset>(std::bit_ceil(static_cast<unsigned>(settings.nproc)), n)),
      .panel_width = settings.panel_width,
      .ordering = settings.ordering,
      .threaded_dissection = settings.threaded_dissection,
      .caller_perm = settings.caller_order ? std::span<const Index>(call.perm, n) : std::span<const Index>(),
      .matching_mode = matching_mode,
      .scaling = scaling && matching_mode > 0,
      .subtree_scheme = settings.subtree_scheme,
  };
}

}  // namespace tessolv
