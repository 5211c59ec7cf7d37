// Materials: named entries of content/materials.json, held by value.
//
//   {"materials": {"blueTeam": {"color": "#2f7bff"},
//                  "shadow": {"color": [0, 0, 0, 0.3], "unlit": true}}}
//
// Content names a material by its entry: "material": "blueTeam". An unknown name is refused when
// the file that names it is loaded; probes print the name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/field_traits.h"
#include "engine/render/color.h"

namespace kale {

class ContentLibrary;

struct Material {
  std::string name;  // empty for none: drawn in plain white
  Color color;
  bool unlit = false;     // no lighting: flat colour (shadows, markers)
  bool emissive = false;  // glows: drawn at full brightness and bloomed where the window can

  explicit operator bool() const { return !name.empty(); }
  bool operator==(const Material&) const = default;
};

// Every entry of the materials file, by name.
struct MaterialTable {
  std::map<std::string, Material, std::less<>> entries;

  // Parses the materials file; throws std::runtime_error naming the entry and what is wrong.
  static std::shared_ptr<const MaterialTable> Parse(const nlohmann::json& doc);
};

// The content name of the materials file ("materials" is content/materials.json).
inline constexpr std::string_view kMaterialsFile = "materials";

// The material called `name` in the library's materials file. On failure the result is none and
// `error` says why (the file cannot be read, or it has no such entry).
Material FindMaterial(ContentLibrary& library, std::string_view name, std::string& error);

template <>
struct FieldTraits<Material> {
  static std::string TypeName() { return "material"; }
  static std::string Check(nlohmann::json& v, const LoadScope& scope);
  static void Read(const nlohmann::json& v, const InstanceScope& scope, Material& out);
  static std::string Print(const Material& v) { return v ? v.name : "none"; }
  static bool Parse(std::string_view t, World& world, Material& out);
  static FieldTarget Follow(const Material&) { return {}; }
};

}  // namespace kale
