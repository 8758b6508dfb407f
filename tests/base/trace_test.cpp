/*
 * Compares records written under Fortran edit descriptors with their exact text, blanks included.
 */
#include "base/trace.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tessolv {
namespace {

// Rounding can raise the exponent, as 9.9996e-7 becomes 0.100E-05. An exponent of three digits
// displaces the E, and a number too wide for its field turns into asterisks.
TEST(Trace, FieldsFollowTheirEditDescriptors) {
  const struct {
    const char* format;
    std::vector<double> values;
    const char* record;
  } cases[] = {
      {"(e12.3)", {9.9996e-7}, "   0.100E-05"},
      {"(e12.3)", {1e-120}, "   0.100-119"},
      {"(2e12.3)", {0, -0.05}, "   0.000E+00  -0.500E-01"},
      {"(2(e12.3))", {9.9996e98, std::numeric_limits<double>::quiet_NaN()}, "   0.100+100         NaN"},
      {"(' e, f:',f3.0,f3.0,f4.0)", {99, 100, 0}, " e, f:99.***  0."},
  };
  for (const auto& [format, values, record] : cases) EXPECT_EQ(formatted_record(format, values), record);
}

}  // namespace
}  // namespace tessolv
