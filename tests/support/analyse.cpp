/*
 * Runs the stages of the analysis in sequence for a test matrix, each handing its results to the
 * next through one AnalysisWork and one Analysis.
 */
#include "support/analyse.hpp"

#include <numeric>

#include "analysis/stages.hpp"

namespace tessolv::test {

Analysis analyse(const Matrix& matrix, const AnalysisSettings& settings, const Matching& matching) {
  const InputMatrix input = matrix.input();
  AnalysisWork work;
  Analysis analysis;
  reorder1_tessolv_(input, settings, matching, work, analysis);
  reorder2_tessolv_(work, analysis);
  (stores_triangle(input.type) ? invs_perm_mod_tessolv_ : inv_perm_mod_mod_tessolv_)(input, work, analysis);
  reorder3_tessolv_(settings, work, analysis);
  return analysis;
}

Analysis analyse_in_order(const Matrix& matrix, AnalysisSettings settings, const Matching& matching) {
  // The permutation counts from 1, like the matrix indices. It is a local vector that lives until
  // analyse has returned.
  std::vector<Index> identity(matrix.n);
  std::iota(identity.begin(), identity.end(), 1);
  settings.caller_perm = identity;
  return analyse(matrix, settings, matching);
}

}  // namespace tessolv::test
