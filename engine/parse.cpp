/*
 * Turns typed text into a checked number in two stages: std::from_chars must consume the whole
 * text, then the value is held against the limits of its type or its caller. Each reader works in
 * a local and writes `out` just before it succeeds. ParseNumber and ParseFloat share ReadDouble,
 * while the integer readers repeat its pattern with their own messages.
 */
#include "engine/parse.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace kale {

namespace {

std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

// With the default 6 digits 1000000 would print as 1e+06; 15 digits keep it whole and still show
// 0.1 as 0.1.
std::string Plain(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

// Reads a double as written, finite and not subnormal; "" or the reason.
std::string ReadDouble(std::string_view text, double& out) {
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // When a value is out of range from_chars still points past the whole number, so "1e400" gets
  // through to the range check, while "1e400x" stops here.
  if (text.empty() || r.ec == std::errc::invalid_argument || r.ptr != text.data() + text.size())
    return Quoted(text) + " is not a number";
  // from_chars leaves v untouched in this case, so strtod tells the two apart: huge for "1e400",
  // below 1 for "1e-400".
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond a double either way: past its largest value, or nearer zero than its least.
    bool tiny = std::abs(std::strtod(std::string(text).c_str(), nullptr)) < 1;
    return Quoted(text) + (tiny ? " is too close to zero" : " is not a finite number");
  }
  if (!std::isfinite(v)) return Quoted(text) + " is not a finite number";
  if (v != 0 && std::abs(v) < std::numeric_limits<double>::min())
    return Quoted(text) + " is too close to zero";
  out = v;
  return "";
}

}  // namespace

std::string RangeText(double min, double max, bool minIncluded) {
  return (minIncluded ? "from " + Plain(min) + " to " : "above " + Plain(min) + " up to ") +
         Plain(max);
}

std::string ParseNumber(std::string_view text, double min, double max, double& out) {
  double v = 0;
  if (std::string why = ReadDouble(text, v); !why.empty()) return why;
  if (v < min || v > max) return Quoted(text) + " is out of range: " + RangeText(min, max);
  out = v;
  return "";
}

std::string ParseInteger(std::string_view text, int64_t min, int64_t max, int64_t& out) {
  int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec == std::errc::invalid_argument || r.ptr != text.data() + text.size())
    return Quoted(text) + " is not a whole number";
  if (r.ec == std::errc::result_out_of_range || v < min || v > max)
    return Quoted(text) + " is out of range: from " + std::to_string(min) + " to " +
           std::to_string(max);
  out = v;
  return "";
}

std::string ParseUnsigned(std::string_view text, uint64_t max, uint64_t& out) {
  uint64_t v = 0;
  // For an unsigned type from_chars takes no minus sign, so "-1" is refused rather than wrapped to
  // a huge value.
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec == std::errc::invalid_argument || r.ptr != text.data() + text.size())
    return Quoted(text) + " is not a whole number of 0 or more";
  if (r.ec == std::errc::result_out_of_range || v > max)
    return Quoted(text) + " is out of range: from 0 to " + std::to_string(max);
  out = v;
  return "";
}

bool ParseFloat(std::string_view text, float& out) {
  double v = 0;
  if (!ReadDouble(text, v).empty()) return false;
  if (std::abs(v) > double(std::numeric_limits<float>::max())) return false;
  // 1e-40 is a normal double but a subnormal float, so ReadDouble accepts it and it is refused
  // here.
  if (v != 0 && std::abs(v) < double(std::numeric_limits<float>::min())) return false;
  out = float(v);
  return true;
}

}  // namespace kale
