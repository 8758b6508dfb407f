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

Equilibration equilibrate_by_partners(CsrView<double> upper);

}  // namespace tessolv
