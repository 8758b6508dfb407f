// What the iterative path asks of AUGBLOCK beyond its slots.
#pragma once

#include "ITEX/corelib/precon/precon.hpp"

namespace tessolv::itex {

// The bytes of the inner preconditioner of an object that is set up.
double augblock_inner_memory(const precon_t& self);

}  // namespace tessolv::itex
