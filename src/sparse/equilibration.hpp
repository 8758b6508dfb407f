// A symmetric scaling in one sweep, after Bunch: each index in turn brings its largest entry so far to modulus 1.
#pragma once

#include <vector>

#include "sparse/csr.hpp"

namespace tessolv {

struct Equilibration {
  std::vector<double> factors;   // no entry of diag(factors)·A·diag(factors) exceeds 1 in modulus
  std::vector<Index> partners;   // by index: the other end of the entry that set its factor; itself for the diagonal
  std::vector<Index> null_rows;  // these have the factor 1
};

// When a row whose diagonal is 0 and which no earlier row reaches takes its largest entry to the right as its size.
enum class LateRows {
  in_turn,     // when the sweep comes to it, before any of those entries is divided
  after_sweep  // at the end, from those entries as the sweep has divided them by their columns' sizes
};

Equilibration equilibrate_by_partners(CsrView<double> upper, LateRows late_rows);

}  // namespace tessolv
