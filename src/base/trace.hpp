// The trace lines of the refinement and of CGS/CG, laid out by Fortran edit descriptors.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tessolv {

// A format is a list of 'quoted text', fW.0 and eW.D, each field with an optional repeat count, as in
// "(' step',f3.0,2(e12.3))". The record ends at the first field that has no value left.
std::string formatted_record(std::string_view format, std::span<const double> values);

// Writes one record to standard output if `trace` is on.
void wr_test_cgs_(std::string_view format, std::initializer_list<double> values, bool trace);

}  // namespace tessolv
