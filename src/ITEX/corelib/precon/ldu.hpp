// The record `ldu` from the inside. Its solves allocate nothing, so the C routines serve the library too.
#pragma once

#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/ldu.h"

namespace tessolv::itex {

using LduPtr = Owned<ldu, ReleaseWith<ldu_free>>;

// Any part may be null.
LduPtr make_ldu(SmatPtr L, SmatPtr U, VecPtr D);

// smat_to_ldu, which throws. A is real.
LduPtr split_triangles(const smat& A, bool lower_only);

}  // namespace tessolv::itex
