// What the caller chose for an analysis. These choices hold until the next one.
#pragma once

#include <span>

#include "base/scalar.hpp"

namespace tessolv {

enum class OrderingMethod { minimum_degree = 0, constrained_minimum_degree = 1, nested_dissection = 2 };

struct AnalysisSettings {
  int nproc = 1;    // the caller's thread count; a region gets team_size(nproc)
  Index npart = 1;  // the independent subtrees wanted: nproc rounded up to a power of two, at most n
  Index panel_width = 80;
  OrderingMethod ordering = OrderingMethod::nested_dissection;
  bool threaded_dissection = false;    // METIS_NodeND_tessolv in place of METIS41TESSOLV_NodeND_tessolv
  std::span<const Index> caller_perm;  // counted from 1; if not empty it is the order
  int matching_mode = 0;               // 0 unless the type is indefinite or unsymmetric
  bool scaling = false;                // only with a matching
  bool subtree_scheme = true;          // else the dynamic scheme
};

}  // namespace tessolv
