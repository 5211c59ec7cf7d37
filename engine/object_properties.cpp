// The scene object's own properties: one table that the content loader reads authored values
// through, the probes read and set, the content checker checks and an inspector shows.
#include <sstream>

#include "engine/content_desc.h"
#include "engine/registry.h"
#include "engine/tags.h"
#include "engine/world.h"

namespace kale {

namespace {

// Returns an empty string on success, otherwise the message. `out` is written only after every
// check has passed, so a failed read leaves it as it was. `shape` is used only as message text.
std::string ReadVector(const nlohmann::json& j, Vec3& out, const char* shape) {
  if (!j.is_array() || j.size() != 3) return std::string("expected ") + shape;
  for (const auto& e : j)
    if (!e.is_number()) return std::string("expected ") + shape;
  // A second pass, so that a wrong shape is reported before a number that fails the float check.
  for (const auto& e : j)
    if (std::string err = CheckFloat(e); !err.empty()) return err;
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return "";
}

std::string PrintVector(const Vec3& v) {
  return FieldTraits<Vec3>::Print(v);
}

// Sets a vector through `apply` from "x,y,z".
template <class Apply>
std::string SetVector(std::string_view text, World& world, Apply apply) {
  // `apply` runs only after the whole text has parsed; bad text leaves the object untouched.
  Vec3 v;
  if (!FieldTraits<Vec3>::Parse(text, world, v)) return "expected x,y,z";
  apply(v);
  return "";
}

// Stream formatting keeps messages short: 0.5 prints as "0.5", where std::to_string would give
// "0.500000".
std::string Plain(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Each entry gives, in order, the property's name, its key in content, its type, then the
// functions that read it, set it from text, load it from JSON into the description, and check the
// live object. An empty key goes with an empty loader: such a property cannot be authored. An
// empty setter makes it read-only at run time. Setters, loaders and the check return an empty
// string when all is well.
std::vector<ObjectProperty> MakeProperties() {
  std::vector<ObjectProperty> p;
  p.push_back({"name",
               "name",
               "string",
               [](const GameObject& o) { return o.name(); },
               {},
               [](const nlohmann::json& j, ObjectDesc& d) -> std::string {
                 if (!j.is_string()) return "expected a string";
                 d.name = j.get<std::string>();
                 return "";
               },
               {}});
  p.push_back({"tag",
               "tag",
               "tag",
               [](const GameObject& o) { return o.tag(); },
               [](GameObject& o, std::string_view text, World&) -> std::string {
                 // SetTag only logs an undeclared tag and keeps the old one, so the tag is read
                 // back to find out whether it was accepted.
                 o.SetTag(text);
                 return o.tag() == text ? "" : "undeclared tag";
               },
               [](const nlohmann::json& j, ObjectDesc& d) -> std::string {
                 if (!j.is_string()) return "expected a string";
                 // The description stores the tag's id, not its text; a negative id means the tag
                 // is not declared.
                 int tag = FindTag(j.get<std::string>());
                 if (tag < 0) return "\"" + j.get<std::string>() + "\" is not a declared tag";
                 d.tag = tag;
                 return "";
               },
               {}});
  // Shared by "active" and "activeSelf": both set the object's own switch. Setting "active" to
  // true under an inactive parent therefore succeeds, yet the property still reads false.
  auto setActive = [](GameObject& o, std::string_view text, World& world) -> std::string {
    // Has no value until Parse succeeds, so it must not be read before that check.
    bool b;
    if (!FieldTraits<bool>::Parse(text, world, b)) return "expected true or false";
    o.SetActive(b);
    return "";
  };
  // "active" reads the object as it runs (its parents included); "activeSelf" its own switch.
  p.push_back({"active",
               "",
               "bool",
               [](const GameObject& o) { return FieldTraits<bool>::Print(o.activeInHierarchy()); },
               setActive,
               {},
               {}});
  // The content key "active" belongs to this entry, since content can author only the object's own
  // switch, not the state that results from its parents.
  p.push_back({"activeSelf",
               "active",
               "bool",
               [](const GameObject& o) { return FieldTraits<bool>::Print(o.activeSelf()); },
               setActive,
               [](const nlohmann::json& j, ObjectDesc& d) -> std::string {
                 if (!j.is_boolean()) return "expected true or false";
                 d.active = j.get<bool>();
                 return "";
               },
               {}});
  // Content places an object relative to its parent; "position" and "rotation" read the world's.
  p.push_back({"position",
               "",
               "vector",
               [](const GameObject& o) { return PrintVector(o.node().position()); },
               [](GameObject& o, std::string_view text, World& world) {
                 return SetVector(text, world, [&](const Vec3& v) { o.node().SetPosition(v); });
               },
               {},
               {}});
  // Content's "position" is this local value, while the property named "position" is the world
  // one. Keep the two names apart when adding entries.
  p.push_back({"localPosition",
               "position",
               "vector",
               [](const GameObject& o) { return PrintVector(o.node().localPosition()); },
               [](GameObject& o, std::string_view text, World& world) {
                 return SetVector(text, world,
                                  [&](const Vec3& v) { o.node().SetLocalPosition(v); });
               },
               [](const nlohmann::json& j, ObjectDesc& d) {
                 return ReadVector(j, d.position, "[x, y, z]");
               },
               {}});
  p.push_back({"rotation",
               "",
               "vector",
               [](const GameObject& o) { return PrintVector(o.node().eulerAngles()); },
               {},
               {},
               {}});
  p.push_back({"localRotation",
               "rotation",
               "vector",
               [](const GameObject& o) { return PrintVector(o.node().localEulerAngles()); },
               [](GameObject& o, std::string_view text, World& world) {
                 return SetVector(text, world,
                                  [&](const Vec3& v) { o.node().SetLocalEulerAngles(v); });
               },
               [](const nlohmann::json& j, ObjectDesc& d) {
                 // Read into a temporary, because the description holds a quaternion; a bad value
                 // leaves its rotation unchanged.
                 Vec3 euler;
                 std::string err = ReadVector(j, euler, "Euler degrees [x, y, z]");
                 if (err.empty()) d.rotation = Quat::Euler(euler);
                 return err;
               },
               {}});
  p.push_back(
      {"localScale", "scale", "vector",
       [](const GameObject& o) { return PrintVector(o.node().localScale()); },
       [](GameObject& o, std::string_view text, World& world) {
         return SetVector(text, world, [&](const Vec3& v) { o.node().SetLocalScale(v); });
       },
       [](const nlohmann::json& j, ObjectDesc& d) { return ReadVector(j, d.scale, "[x, y, z]"); },
       [](const GameObject& o) -> std::string {
         Vec3 s = o.node().localScale();
         // Written as "all above 0" so that NaN fails too. A scale of (1, 0, 1) is reported as
         // flat, and (-1, 1, 1) as well, since it mirrors the object.
         if (s.x > 0 && s.y > 0 && s.z > 0) return "";
         return "scale (" + Plain(s.x) + ", " + Plain(s.y) + ", " + Plain(s.z) +
                ") is not above 0 on every axis; the object and its children fold flat "
                "or turn inside out";
       }});
  p.push_back({"childCount",
               "",
               "int",
               [](const GameObject& o) { return std::to_string(o.node().childCount()); },
               {},
               {},
               {}});
  return p;
}

}  // namespace

const std::vector<ObjectProperty>& ObjectProperties() {
  // Built on the first call and never changed afterwards, so pointers to its entries stay valid
  // until the program ends.
  static const std::vector<ObjectProperty> properties = MakeProperties();
  return properties;
}

// Matches the property's name, not its content key: "localScale" is found and "scale" is not,
// while "active" gives the entry that reads the state in the hierarchy. An unknown name gives
// nullptr.
const ObjectProperty* FindObjectProperty(std::string_view name) {
  for (const ObjectProperty& p : ObjectProperties())
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace kale
