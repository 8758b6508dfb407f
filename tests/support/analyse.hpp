// The stages of the analysis, run without a handle, for the tests of what reads an Analysis.
#pragma once

#include "analysis/matching.hpp"
#include "analysis/settings.hpp"
#include "support/matrices.hpp"

namespace tessolv::test {

Analysis analyse(const Matrix& matrix, const AnalysisSettings& settings = {.ordering = OrderingMethod::minimum_degree},
                 const Matching& matching = {});

// The same with the unknowns left in their own order.
Analysis analyse_in_order(const Matrix& matrix, AnalysisSettings settings = {}, const Matching& matching = {});

}  // namespace tessolv::test
