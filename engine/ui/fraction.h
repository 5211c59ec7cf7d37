// A value from 0 to 1 that stays there: every write outside the range is clamped, and NaN reads
// as 0. Fill amounts and alphas are fractions, so a life bar written as life / baseLife after the
// base's life went negative shows empty rather than reversed.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/field_traits.h"

namespace kale {

class Fraction {
 public:
  Fraction() = default;
  // Implicit, so that a fraction reads and writes like the float it stands for.
  Fraction(float value) : value_(Clamp(value)) {}

  Fraction& operator=(float value) {
    value_ = Clamp(value);
    return *this;
  }
  Fraction& operator+=(float d) { return *this = value_ + d; }
  Fraction& operator-=(float d) { return *this = value_ - d; }
  Fraction& operator*=(float f) { return *this = value_ * f; }
  operator float() const { return value_; }
  float value() const { return value_; }

 private:
  // Written so that NaN, which fails every comparison, lands on 0.
  static float Clamp(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
  float value_ = 1;
};

template <>
struct FieldTraits<Fraction> {
  static std::string TypeName() { return "fraction"; }
  static std::string Check(nlohmann::json& v, const LoadScope&) {
    return v.is_number() ? "" : "expected a number from 0 to 1";
  }
  static void Read(const nlohmann::json& v, const InstanceScope&, Fraction& out) {
    out = v.get<float>();
  }
  static std::string Print(const Fraction& v) { return PrintFloat(v.value()); }
  static bool Parse(std::string_view t, World&, Fraction& out) {
    float f;
    if (!ParseFloat(t, f)) return false;
    out = f;
    return true;
  }
  static FieldTarget Follow(const Fraction&) { return {}; }
};

}  // namespace kale
