/*
 * Holds a list of object references and tells the field system how to check, read and print it,
 * and the cloning code how to remap it. A missing "bircks" key is valid and reads as an empty
 * list.
 */
#pragma once

#include <vector>

#include "engine/field_traits.h"

namespace kale {

// A group of castle bricks, as the level author sets it; nothing reads it at run time.
struct Lines {
  std::vector<ObjectRef> bircks;
};

template <>
struct FieldTraits<Lines> {
  static std::string TypeName() { return "Lines"; }
  // An empty string means the value is accepted. The first problem found ends the check, and an
  // error from the list is prefixed with the key it came from.
  static std::string Check(nlohmann::json& v, const LoadScope& scope) {
    if (!v.is_object()) return "expected {\"bircks\": [...]}";
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it.key() != "bircks") return "unknown key \"" + it.key() + "\"";
    if (!v.contains("bircks")) return "";
    std::string err = FieldTraits<std::vector<ObjectRef>>::Check(v["bircks"], scope);
    return err.empty() ? "" : "bircks" + err;
  }
  static void Read(const nlohmann::json& v, const InstanceScope& scope, Lines& out) {
    // Clearing first makes a value without the key give an empty list instead of keeping what out
    // already held.
    out.bircks.clear();
    if (v.contains("bircks"))
      FieldTraits<std::vector<ObjectRef>>::Read(v["bircks"], scope, out.bircks);
  }
  static std::string Print(const Lines& v) {
    return "{bircks: " + FieldTraits<std::vector<ObjectRef>>::Print(v.bircks) + "}";
  }
  static bool Parse(std::string_view, World&, Lines&) { return false; }
  static FieldTarget Follow(const Lines&) { return {}; }
};

inline void RemapClone(Lines& v, const CloneMap& map) {
  RemapClone(v.bircks, map);
}

}  // namespace kale
