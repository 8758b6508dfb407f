/*
 * Writes the type-dependent starting values into the caller's iparam, through a set_initial that
 * clears nearly the whole array and a set_defaults that clears three ranges only.
 */
#include "control/iparam.hpp"

namespace tessolv {

void Iparam::set_initial(MatrixType type) const {
  using enum Param;
  const Iparam& iparam = *this;
  const bool complex_indefinite = is_indefinite(type) && has_complex_values(type);

  // Clears entries 4 to 64, so the caller's thread count in entry 3 survives.
  clear(iteration, Param{length});
  iparam[use_given] = 1;
  iparam[ordering] = 2;
  iparam[max_refinement] = is_unsymmetric(type) ? 2 : 1;
  iparam[perturbation] = is_structural(type) ? 13 : is_unsymmetric(type) ? 12 : is_indefinite(type) ? 8 : 0;
  iparam[scaling] = complex_indefinite || is_unsymmetric(type);
  iparam[matching] = complex_indefinite ? 2 : is_unsymmetric(type) ? 1 : 0;
  iparam[factor_entries] = iparam[operations] = -1;
  iparam[pivoting] = complex_indefinite;
  iparam[factor_scheme] = iparam[solve_scheme] = 1;
}

void Iparam::set_defaults(MatrixType type) const {
  using enum Param;
  const Iparam& iparam = *this;

  // Entries 15 to 17 fall between the first two ranges, so memory figures reported just before
  // stay.
  clear(iteration, perturbed_pivots);
  clear(iteration_report, solve_part);
  clear(dissection, panel_width);
  iparam[ordering] = 2;
  iparam[perturbation] = is_structural(type) || is_unsymmetric(type) ? 13 : is_indefinite(type) ? 8 : 0;
  iparam[scaling] = iparam[matching] = is_unsymmetric(type);
  iparam[factor_entries] = iparam[operations] = -1;
  iparam[pivoting] = is_indefinite(type);
}

}  // namespace tessolv
