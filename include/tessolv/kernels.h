/* The routines that the library exports beside the solver, the orderings and the iterative layer. */
#ifndef TESSOLV_KERNELS_H
#define TESSOLV_KERNELS_H

#include "tessolv/export.h"
#include "tessolv/kernels/analysis.h"
#include "tessolv/kernels/containers.h"
#include "tessolv/kernels/dense.h"
#include "tessolv/kernels/dissection.h"
#include "tessolv/kernels/matching.h"
#include "tessolv/kernels/services.h"
#include "tessolv/kernels/solve.h"
#include "tessolv/kernels/sparse_matrix.h"
#include "tessolv/kernels/supernodal.h"
#include "tessolv/kernels/vectors.h"

#endif
