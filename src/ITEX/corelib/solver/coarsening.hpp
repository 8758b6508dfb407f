// The throwing forms of the routines that tessolv/itex/coarsening.h describes.
#pragma once

#include <span>

#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/coarsening.h"

namespace tessolv::itex {

// Fine unknowns first: order[old] = new.
struct Splitting {
  PermPtr order;
  Index coarse = 0;
};

PermPtr mark_coarse_points(const smat& A, double theta);                  // aml_coarsen_rs
Splitting split_by_markers(std::span<const Index> markers, Index block);  // aml_get_block_coarsening_permutation
VecPtr negative_row_norms(const smat& A);                                 // neg_row_inf_norms

// rs_standard_interpolation and amg_block_interpolation
SmatPtr standard_interpolation(const smat& A_ff, const smat& A_fc, const vec& eta, double theta_neg, double theta_pos);
SmatPtr block_interpolation(const smat& A_ff, const smat& A_fc, const vec& eta, double theta, Index block_size);

struct Aggregates {
  PermPtr of_point;
  Index count = 0;
};

// aml_aggregate_vmb, aml_build_tentative_block_prolong and aml_build_aggregate_vmb_prolong
Aggregates aggregate(const smat& A, double epsilon);
SmatPtr tentative_prolongation(std::span<const Index> aggregate_of, Index aggregates, Index block_size);
SmatPtr smoothed_prolongation(const smat& A, const smat& tentative, double epsilon, double omega);

}  // namespace tessolv::itex
