/*
 * Turns the options for dropping and fill into the numbers that a factorization compares with. A
 * style selects the reference magnitude for the drop tolerance, and a strategy selects either one
 * average limit, computed once in the constructor of FillLimit, or a limit computed for each
 * column on request. Both kinds of limit pass through fill_limit.
 */
#include "ITEX/corelib/precon/dropping.hpp"

#include <cstdint>

const char* const itex_drop_style_names[3] = {"diag-based", "inverse-based", "infinity-norm-based"};

namespace tessolv::itex {

const char* option_name(std::span<const char* const> names, int option) {
  return option >= 0 && option < std::ssize(names) ? names[option] : "unknown";
}

int without_inverse_dropping(int style) {
  if (style == ITEX_DROP_INVERSE) {
    log_error("Dropping style not supported.");
    return ITEX_DROP_DIAG;
  }
  if (style != ITEX_DROP_DIAG && style != ITEX_DROP_INF_NORM) log_error("Unknown dropping style.");
  return style;
}

double drop_reference(int style, double pivot_magnitude, double largest_entry) {
  switch (style) {
    case ITEX_DROP_DIAG: return pivot_magnitude;
    case ITEX_DROP_INF_NORM: return std::max(pivot_magnitude, largest_entry);
    default: return 0;
  }
}

Offset fill_limit(double entries) {
  // The bound is applied before the cast, since converting a double out of range is undefined. A
  // NaN fails the comparison and gives 0.
  return entries > 0 ? static_cast<Offset>(std::min<double>(entries, std::numeric_limits<std::uint32_t>::max())) : 0;
}

Offset average_fill_limit(const smat& A, double fill_ratio, const char* source, const char* indent) {
  // Without its diagonal, a matrix still has at least the entries that it stores.
  const double entries = A.sym ? std::max<double>(2.0 * A.nnz - A.m, A.nnz) : A.nnz;
  // A symmetric matrix with m = 4 and 7 stored entries counts 2·7 − 4 = 10, so a ratio of 2 gives
  // 10·2/4 = 5 per row.
  const Offset limit = fill_limit(entries * effective_fill_ratio(fill_ratio, A) / A.m);
  log_debug(source, "%s- Determine max_fill on avg. row length (max: %d).", indent, saturated(limit));
  return limit;
}

FillLimit::FillLimit(int strategy, double fill_ratio, const smat& A, const char* source)
    : per_column_(strategy == ITEX_FILL_MAX_PER_COL), ratio_(effective_fill_ratio(fill_ratio, A)) {
  if (per_column_) {
    log_debug(source, "  - Determine max_fill per col.");
  } else if (strategy == ITEX_FILL_MAX_AVERAGE) {
    average_ = average_fill_limit(A, fill_ratio, source);
  } else {
    abort_with("Max fill strategy %d unknown.", strategy);
  }
}

}  // namespace tessolv::itex
