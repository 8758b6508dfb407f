/* The iterative layer: its records and their operations, the preconditioners and the iterative methods.
 *
 * Throughout the layer
 *   - indices count from 0, and a complex value is a pair of doubles, real part first;
 *   - a routine that produces a vector or a permutation takes the destination first and returns it; for a NULL
 *     destination it makes a new one;
 *   - a routine that returns a record returns NULL when memory runs out, and leaks nothing;
 *   - a broken precondition (lengths, kinds, null arguments) prints an assertion report and aborts. */
#ifndef TESSOLV_ITEX_H
#define TESSOLV_ITEX_H

#include "tessolv/itex/approximate_inverse.h"
#include "tessolv/itex/bmat.h"
#include "tessolv/itex/coarsening.h"
#include "tessolv/itex/condest.h"
#include "tessolv/itex/containers.h"
#include "tessolv/itex/direct.h"
#include "tessolv/itex/dm.h"
#include "tessolv/itex/dmat.h"
#include "tessolv/itex/driver.h"
#include "tessolv/itex/gauss_seidel.h"
#include "tessolv/itex/ildlt.h"
#include "tessolv/itex/ilu.h"
#include "tessolv/itex/lapack_calls.h"
#include "tessolv/itex/ldu.h"
#include "tessolv/itex/linop.h"
#include "tessolv/itex/lsqr.h"
#include "tessolv/itex/multigrid.h"
#include "tessolv/itex/perm.h"
#include "tessolv/itex/precon.h"
#include "tessolv/itex/precon_block.h"
#include "tessolv/itex/precon_simple.h"
#include "tessolv/itex/runtime.h"
#include "tessolv/itex/saddle_point.h"
#include "tessolv/itex/smat.h"
#include "tessolv/itex/smat_filter.h"
#include "tessolv/itex/smat_match.h"
#include "tessolv/itex/smat_reorder.h"
#include "tessolv/itex/smat_symbolic.h"
#include "tessolv/itex/smat_utils.h"
#include "tessolv/itex/solver.h"
#include "tessolv/itex/sort.h"
#include "tessolv/itex/vec.h"

#endif
