// The throwing forms of the matchings and scalings that the preconditioners use; tessolv/itex/smat_match.h describes
// them.
#pragma once

#include <functional>

#include "ITEX/corelib/matrix/smat_reorder.hpp"
#include "sparse/assignment.hpp"
#include "tessolv/itex/smat_match.h"

namespace tessolv::itex {

// smat_unsym_reordering_mps, for a square A. A value that is not finite gives the identity and zeros.
void match_unsymmetric(const smat& A, perm& match, vec& column_logs, vec& row_logs);

// smat_maxmatching, with its warnings.
MaximumMatching match_weights(const smat& G, std::span<const double> column_duals);

// Drops, with a warning, a scaling whose factors could overflow.
void guard_scaling(ScaledMatching& matching);

// smat_symmetrize_combine_2x2_frr. What `match` or `order` leaves unwritten is the identity.
using MatchingRoutine = std::function<void(const smat&, perm&, vec&, vec&)>;
using OrderingRoutine = std::function<void(const smat&, perm&)>;
void combine_2x2(const smat& A, perm& p, vec& scaling, const MatchingRoutine& match, const OrderingRoutine& order,
                 bitvec& pivots);

VecPtr equilibrate(const smat& A);                         // smat_equilibrate
void symmetric_duals(const smat& W, std::span<double> u);  // smat_sym_dual

}  // namespace tessolv::itex
