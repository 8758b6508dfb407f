/* The routines that the library exports beside the solver, the orderings and the iterative layer. */
#ifndef TESSOLV_KERNELS_H
#define TESSOLV_KERNELS_H

#include "tessolv/export.h"
#include "tessolv/kernels/analysis.h"

#endif
