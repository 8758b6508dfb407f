// ILDLT_STPIV as the factorization of one level of MILDLT.
#pragma once

#include "ITEX/corelib/precon/ildlt_pivoting.hpp"

namespace tessolv::itex {

// What a level adds to the parameters, so that neither a scaled matrix nor a full Schur complement is ever stored.
struct LevelOptions {
  std::span<const double> scaling;            // s, to factor diag(s)·A·diag(s)
  double schur_threshold = keep_every_entry;  // entries of the Schur complement up to this magnitude are left out
};

// Fills a record that has no factor.
LdltCounts factorize_stpiv(ildlt_info& info, const LdltParameters& parameters, const smat& A,
                           const LevelOptions& level);

}  // namespace tessolv::itex
