/*
 * Lays out doubles as a Fortran formatted write would and prints them as trace lines.
 * formatted_record walks the format from front to back; the helpers take a count, a letter or
 * quoted text off the view, and field turns one value into text of a fixed width. wr_test_cgs_
 * prints the finished record and is the only part that does output.
 */
#include "base/trace.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/config.hpp"

namespace tessolv {
namespace {

// Unlike printf, this does not depend on the caller's locale.
std::string to_text(double value, std::chars_format style, int precision) {
  // In fixed style the largest double has 309 digits before the point, which fit here with a sign.
  std::array<char, 400> text;
  return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value, style, precision).ptr};
}

// 0.dddE±ee. A third digit of the exponent takes the place of the E.
std::string exponent_form(double value, int digits) {
  const std::string text = to_text(std::abs(value), std::chars_format::scientific, digits - 1);  // d.dde±ee
  const std::size_t mark = text.find('e');
  // Moving the point one place to the left adds 1 to the exponent: 1234.5 with 3 digits goes from
  // 1.23e+03 to 0.123E+04. Zero keeps exponent 0 and gives 0.000E+00.
  const int exponent = value == 0 ? 0 : std::stoi(text.substr(mark + 1)) + 1, size = std::abs(exponent);
  std::string mantissa = text.substr(0, mark);
  std::erase(mantissa, '.');

  std::string form = std::signbit(value) ? "-0." : "0.";
  form += mantissa;
  if (size < 100) form += 'E';
  form += exponent < 0 ? '-' : '+';
  if (size < 10) form += '0';
  return form + std::to_string(size);
}

// Text is set flush right, and text that is too long turns into asterisks: 1234 in f3.0 would be
// "1234.", so the field shows ***. Only the e form uses `digits`; the f form rounds to a whole
// number and ends in a point.
std::string field(char letter, std::size_t width, int digits, double value) {
  const std::string text = std::isnan(value)   ? "NaN"
                           : std::isinf(value) ? (value > 0 ? "Infinity" : "-Infinity")
                           : letter == 'e'     ? exponent_form(value, digits)
                                               : to_text(value, std::chars_format::fixed, 0) + '.';
  return text.size() > width ? std::string(width, '*') : std::string(width - text.size(), ' ') + text;
}

// The view must not be empty, so quoted text in a format needs its closing quote.
char take_character(std::string_view& format) {
  const char first = format.front();
  format.remove_prefix(1);
  return first;
}

// Leaves `number` as it is if the format does not start with one.
void take_number(std::string_view& format, int& number) {
  // Without a digit from_chars returns its starting pointer, so nothing is removed.
  format.remove_prefix(std::from_chars(format.data(), format.data() + format.size(), number).ptr - format.data());
}

}  // namespace

std::string formatted_record(std::string_view format, std::span<const double> values) {
  std::string record;
  auto value = values.begin();
  for (int repeat = 1; !format.empty();) {
    // A count before a parenthesis stays in `repeat` until a field uses it up. In 2(e12.3) the 2
    // is read, the parenthesis matches no branch and is dropped, and e12.3 then runs twice.
    take_number(format, repeat);
    const char letter = take_character(format);
    if (letter == '\'') {
      for (char c = take_character(format); c != '\''; c = take_character(format)) record += c;
    } else if (letter == 'e' || letter == 'f') {
      int width = 0, digits = 0;
      take_number(format, width);
      take_character(format);
      take_number(format, digits);
      for (; repeat > 0; --repeat) {
        if (value == values.end()) return record;
        record += field(letter, width, digits, *value++);
      }
      // The loop has counted down to 0, and a next field without a count would keep that and print
      // nothing.
      repeat = 1;
    }
  }
  return record;
}

void wr_test_cgs_(std::string_view format, std::initializer_list<double> values, bool trace) {
  if (!trace || macos_variant) return;
  std::puts(formatted_record(format, values).c_str());
  std::fflush(stdout);
}

}  // namespace tessolv
