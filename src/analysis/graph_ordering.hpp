// The fill-reducing ordering that the caller chose.
#pragma once

#include "analysis/settings.hpp"
#include "ordering/ordering.hpp"

namespace tessolv {

// The constrained minimum degree holds back the interface between `domains` domains. Only a dissection has subtrees.
Ordering fill_reducing_order(PatternView graph, const AnalysisSettings& settings, int domains);

}  // namespace tessolv
