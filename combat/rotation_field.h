// Rotation fields of game records, authored as Euler degrees [x, y, z] like object rotations.
#pragma once

#include "engine/field_traits.h"

namespace kale {

// Lets a rotation be authored, printed and parsed as three Euler degrees by handing the work to
// the vector traits and converting at the edges. An empty result from the check means valid; a
// vector error is replaced by one that names degrees. A failed parse leaves the output untouched.
template <>
struct FieldTraits<Quat> {
  static std::string TypeName() { return "rotation"; }
  static std::string Check(nlohmann::json& v, const LoadScope& scope) {
    return FieldTraits<Vec3>::Check(v, scope).empty() ? "" : "expected Euler degrees [x, y, z]";
  }
  static void Read(const nlohmann::json& v, const InstanceScope& scope, Quat& out) {
    Vec3 degrees;
    FieldTraits<Vec3>::Read(v, scope, degrees);
    out = Quat::Euler(degrees);
  }
  static std::string Print(const Quat& v) { return FieldTraits<Vec3>::Print(v.EulerAngles()); }
  static bool Parse(std::string_view t, World& world, Quat& out) {
    Vec3 degrees;
    if (!FieldTraits<Vec3>::Parse(t, world, degrees)) return false;
    out = Quat::Euler(degrees);
    return true;
  }
  static FieldTarget Follow(const Quat&) { return {}; }
};

}  // namespace kale
