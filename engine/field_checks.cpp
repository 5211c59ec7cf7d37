// The ranges of content numbers, shared by every integer and float field and by placements.
#include <cmath>
#include <limits>

#include "engine/field_traits.h"

namespace kale {

std::string CheckInt(const nlohmann::json& v) {
  if (!v.is_number_integer()) return "expected an integer";
  // An unsigned value is compared as unsigned: read as int64 it would wrap to a negative one.
  bool inRange = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(kContentIntLimit)
                                        : v.get<int64_t>() >= -kContentIntLimit &&
                                              v.get<int64_t>() <= kContentIntLimit;
  if (inRange) return "";
  return "integer out of range: from -" + std::to_string(kContentIntLimit) + " to " +
         std::to_string(kContentIntLimit);
}

std::string CheckFloat(const nlohmann::json& v) {
  if (!v.is_number()) return "expected a number";
  double d = v.get<double>();
  constexpr double kMax = std::numeric_limits<float>::max();
  if (!std::isfinite(d) || std::abs(d) > kMax) return "number out of range for a float";
  if (d != 0 && std::abs(d) < double(std::numeric_limits<float>::min()))
    return "number too close to zero for a float";
  return "";
}

}  // namespace kale
