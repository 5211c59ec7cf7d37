/*
 * Turns the materials document into a table of named materials and resolves the names that content
 * and text values use. MaterialTable::Parse builds the table or throws at the first bad entry;
 * FindMaterial has the library load it through that function and copies one entry out. The field
 * functions go through FindMaterial too: Check hands back its error text, Read repeats the lookup
 * for the value itself, and Parse does the same for text.
 */
#include "engine/render/material.h"

#include <stdexcept>

#include "engine/content.h"
#include "engine/world.h"

namespace kale {

std::shared_ptr<const MaterialTable> MaterialTable::Parse(const nlohmann::json& doc) {
  if (!doc.is_object() || !doc.contains("materials") || !doc["materials"].is_object())
    throw std::runtime_error("expected {\"materials\": {\"name\": {...}}} at the top");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "materials" && it.key() != "comment")
      throw std::runtime_error("unknown key \"" + it.key() + "\"");
  auto table = std::make_shared<MaterialTable>();
  for (auto it = doc["materials"].begin(); it != doc["materials"].end(); ++it) {
    const std::string& name = it.key();
    const nlohmann::json& entry = it.value();
    auto fail = [&](const std::string& what) {
      throw std::runtime_error("material \"" + name + "\": " + what);
    };
    // An empty name is how a Material says it is none, and "none" is the word Print and Parse use
    // for that, so neither can name an entry.
    if (name.empty() || name == "none") fail("is not a usable name");
    if (!entry.is_object()) fail("expected {\"color\": ...}");
    Material m;
    m.name = name;
    if (!entry.contains("color")) fail("needs a \"color\"");
    for (auto field = entry.begin(); field != entry.end(); ++field) {
      const std::string& key = field.key();
      if (key == "color") {
        if (!FieldTraits<Color>::FromJson(field.value(), m.color))
          fail("color: expected [r, g, b], [r, g, b, a] with channels 0 to 1, or \"#rrggbb\"");
      } else if (key == "unlit" || key == "emissive") {
        if (!field.value().is_boolean()) fail(key + ": expected true or false");
        (key == "unlit" ? m.unlit : m.emissive) = field.value().get<bool>();
      } else if (key != "comment") {
        fail("unknown key \"" + key + "\"");
      }
    }
    table->entries.emplace(name, std::move(m));
  }
  return table;
}

Material FindMaterial(ContentLibrary& library, std::string_view name, std::string& error) {
  auto table = library.LoadAsset<MaterialTable>(kMaterialsFile, error, &MaterialTable::Parse);
  // The empty Material is the failure value: it has no name, so it tests false.
  if (!table) return {};
  auto it = table->entries.find(name);
  if (it == table->entries.end()) {
    error = "no material named \"" + std::string(name) + "\" in " +
            (library.root() / (std::string(kMaterialsFile) + ".json")).string();
    return {};
  }
  return it->second;
}

std::string FieldTraits<Material>::Check(nlohmann::json& v, const LoadScope& scope) {
  if (v.is_null()) return "";
  if (!v.is_string()) return "expected a material name like \"blueTeam\" or null";
  std::string error;
  // The material itself is dropped; only the error text is wanted, and an empty one accepts the
  // value.
  FindMaterial(scope.library(), v.get<std::string>(), error);
  return error;
}

void FieldTraits<Material>::Read(const nlohmann::json& v, const InstanceScope& scope,
                                 Material& out) {
  if (v.is_null()) {
    out = {};
    return;
  }
  // Check found it, and the table stays cached, so this finds it again.
  std::string error;
  out = FindMaterial(scope.library(), v.get<std::string>(), error);
}

bool FieldTraits<Material>::Parse(std::string_view t, World& world, Material& out) {
  if (t == "none") {
    out = {};
    return true;
  }
  std::string error;
  // Looked up into a local first, so an unknown name leaves `out` as it was.
  Material m = FindMaterial(world.content(), t, error);
  if (!m) return false;
  out = std::move(m);
  return true;
}

}  // namespace kale
