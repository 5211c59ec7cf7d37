// Numbers typed by people: command lines, scripts and `set` values all go through these, so a
// number is read one way everywhere. Each refuses what is not wholly a number of its kind (no
// spaces, no trailing text, no "+"), what is not finite (nan, inf, or beyond the type), what is
// too close to zero to be told from it (subnormals) and what lies outside the caller's range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kale {

// Each returns "" and sets `out`, or says in a few words why `text` is refused, naming the text
// (`"1e400" is not a finite number`, `"0" is out of range: from 1 to 1000000`); the caller adds
// where it came from. `out` is left as it was on a refusal.
std::string ParseNumber(std::string_view text, double min, double max, double& out);
std::string ParseInteger(std::string_view text, int64_t min, int64_t max, int64_t& out);
std::string ParseUnsigned(std::string_view text, uint64_t max, uint64_t& out);

// Any finite float in decimal ("0.5", "-3", "1e3"): the reading of every float field.
bool ParseFloat(std::string_view text, float& out);

// The range a number must lie in, for messages: "from 1 to 1000000", "above 0 up to 10000".
std::string RangeText(double min, double max, bool minIncluded = true);

}  // namespace kale
