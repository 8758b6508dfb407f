// What the incomplete factorizations share in choosing the entries to keep, and in reporting on it.
#pragma once

#include <span>

#include "ITEX/corelib/precon/precon.hpp"

namespace tessolv::itex {

// names[option], or "unknown" for a number outside the table.
const char* option_name(std::span<const char* const> names, int option);
inline const char* drop_style_name(int style) { return option_name(itex_drop_style_names, style); }

// The style with which a class that has no inverse-based dropping goes on: ITEX_DROP_DIAG in place of that one, and an
// unknown style as it is. Either is logged as an error.
int without_inverse_dropping(int style);

// The magnitude to which a class without an estimate relates its drop tolerance; 0 for the other styles.
double drop_reference(int style, double pivot_magnitude, double largest_entry);

// A fill ratio that is not positive means n, which limits nothing.
inline double effective_fill_ratio(double fill_ratio, const smat& A) { return fill_ratio <= 0 ? A.m : fill_ratio; }

// ⌊entries⌋ within 0 .. 2³² − 1.
Offset fill_limit(double entries);

// The limit of ITEX_FILL_MAX_AVERAGE, which is also written as a debug line that starts with `indent`.
Offset average_fill_limit(const smat& A, double fill_ratio, const char* source, const char* indent = "  ");

// The limit on each column under a class's max_fill_strat. An unknown strategy aborts.
class FillLimit {
 public:
  FillLimit(int strategy, double fill_ratio, const smat& A, const char* source);
  // row_length() counts what the class takes for the length of the column's row in A.
  template <class RowLength>
  Offset operator()(RowLength&& row_length) const {
    return per_column_ ? fill_limit(ratio_ * row_length()) : average_;
  }

 private:
  bool per_column_;
  double ratio_;
  Offset average_ = 0;
};

// A pivot smaller than `floor` becomes ±floor, and zero counts as negative.
inline double floored(double pivot, double floor) {
  return std::abs(pivot) < floor ? (pivot > 0 ? floor : -floor) : pivot;
}

inline double percent(double part, double whole) { return 100 * part / whole; }
inline double percent_or_zero(double part, double whole) { return whole > 0 ? percent(part, whole) : 0; }

// A count for a "%d" or an int result.
inline int saturated(Offset count) {
  return static_cast<int>(std::min<Offset>(count, std::numeric_limits<int>::max()));
}

}  // namespace tessolv::itex
