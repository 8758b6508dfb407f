// ILDLT_STPIV as the factorization of one level of MILDLT.
#pragma once

#include "ITEX/corelib/precon/ildlt_pivoting.hpp"

namespace tessolv::itex {

// Fills a record that has no factor. Entries of the Schur complement of magnitude up to the threshold are never stored.
LdltCounts factorize_stpiv(ildlt_info& info, const LdltParameters& parameters, const smat& A, double schur_threshold);

}  // namespace tessolv::itex
