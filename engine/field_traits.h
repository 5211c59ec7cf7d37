// How each kind of field value is read from content, printed by probes and parsed by `set`, and
// what shape it has (FieldShape: a plain value, a reference to an object or a component, a
// template, or a list of one of these). A component's registered fields may be of any type with
// a FieldTraits specialisation.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/parse.h"
#include "engine/template.h"

namespace kale {

class TypeInfo;
class World;
class ContentLibrary;
// What a field chain can step through: an object, a component, or nothing.
struct FieldTarget {
  GameObject* object = nullptr;
  Component* component = nullptr;
};

// Resolves authored references while a content file is loaded.
class LoadScope {
 public:
  virtual ~LoadScope() = default;
  // "@id", "@id/Child/Path": the node index in the file's flattened hierarchy.
  virtual std::string ResolveObject(const std::string& ref, int& node) const = 0;
  // "@id" or "@id/Child" (the first component accepted by `wanted` on that object) or
  // "@id:Type" / "@id/Child:Type": the node index and the component's index on it.
  virtual std::string ResolveComponent(const std::string& ref, const TypeInfo& wanted, int& node,
                                       int& component) const = 0;
  // A template by content name ("prefabs/soldier"); loads it now.
  virtual std::string ResolveTemplate(const std::string& name) const = 0;
  // For fields that name other content (controllers, materials): check them at load too.
  virtual ContentLibrary& library() const = 0;
};

// Maps resolved references onto the objects of one copy.
class InstanceScope {
 public:
  virtual ~InstanceScope() = default;
  virtual GameObject* Object(int node) const = 0;
  virtual Template GetTemplate(const std::string& name) const = 0;
  virtual ContentLibrary& library() const = 0;
};

// While a live object is cloned: the clone of each object of the source hierarchy. References
// into the hierarchy are remapped onto the clones; references outside it are kept.
class CloneMap {
 public:
  virtual ~CloneMap() = default;
  virtual GameObject* Map(GameObject* original) const = 0;
};

// What a field holds. Tools walk references (the content checker follows them, an inspector
// shows them as links) and ask whether a field is left empty by its kind, never by its text.
enum class ValueKind { Plain, Object, Component, Template, List };
const char* ValueKindName(ValueKind kind);

const TypeInfo* TypeInfoOf(std::type_index type);
std::string PrintFloat(float value);
GameObject* FindObjectByName(World& world, std::string_view name);

// Enumerations register their names once; fields of enum type read and print by name.
struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  const std::string* NameOf(int value) const;
  const int* ValueOf(std::string_view name) const;
};
void DeclareEnumInfo(std::type_index type, EnumInfo info);
const EnumInfo* FindEnumInfo(std::type_index type);
// By the enumeration's registered name (a field's typeName()); nullptr when none has it.
const EnumInfo* FindEnumInfo(std::string_view name);

template <class E>
bool DeclareEnum(const char* name, std::initializer_list<std::pair<const char*, E>> values) {
  EnumInfo info{name, {}};
  for (auto& [n, v] : values)
    info.values.emplace_back(n, int(v));
  DeclareEnumInfo(std::type_index(typeid(E)), std::move(info));
  return true;
}

// Content integers run from -kContentIntLimit to kContentIntLimit: no count, life or index comes
// near, and a sum or difference of two of them stays in range. Content floats are finite,
// within a float, and not so near zero as to be subnormal.
constexpr int64_t kContentIntLimit = 1000000000;
std::string CheckInt(const nlohmann::json& v);
std::string CheckFloat(const nlohmann::json& v);

template <class T, class Enable = void>
struct FieldTraits;

// Values other than references need no remapping when cloned.
template <class T>
void RemapClone(T&, const CloneMap&) {}
void RemapClone(ObjectRef& v, const CloneMap& map);
Component* RemapComponent(Component* c, const CloneMap& map);
template <class T>
void RemapClone(Ref<T>& v, const CloneMap& map) {
  if (T* c = v.TryGet()) v = Ref<T>(dynamic_cast<T*>(RemapComponent(c, map)));
}
void RemapClone(Template& v, const CloneMap& map);
template <class E>
void RemapClone(std::vector<E>& v, const CloneMap& map) {
  for (auto& e : v)
    RemapClone(e, map);
}

template <>
struct FieldTraits<bool> {
  static std::string TypeName() { return "bool"; }
  static std::string Check(nlohmann::json& v, const LoadScope&) {
    return v.is_boolean() ? "" : "expected true or false";
  }
  static void Read(const nlohmann::json& v, const InstanceScope&, bool& out) {
    out = v.get<bool>();
  }
  static std::string Print(bool v) { return v ? "true" : "false"; }
  static bool Parse(std::string_view t, World&, bool& out) {
    if (t == "true" || t == "1") return out = true, true;
    if (t == "false" || t == "0") return out = false, true;
    return false;
  }
  static FieldTarget Follow(const bool&) { return {}; }
};

template <>
struct FieldTraits<int> {
  static std::string TypeName() { return "int"; }
  static std::string Check(nlohmann::json& v, const LoadScope&) { return CheckInt(v); }
  static void Read(const nlohmann::json& v, const InstanceScope&, int& out) { out = v.get<int>(); }
  static std::string Print(int v) { return std::to_string(v); }
  // A refused text leaves the value as it was ("7.5" is no int, and does not set 7).
  static bool Parse(std::string_view t, World&, int& out) {
    int v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = v;
    return true;
  }
  static FieldTarget Follow(const int&) { return {}; }
};

template <>
struct FieldTraits<float> {
  static std::string TypeName() { return "float"; }
  static std::string Check(nlohmann::json& v, const LoadScope&) { return CheckFloat(v); }
  static void Read(const nlohmann::json& v, const InstanceScope&, float& out) {
    out = v.get<float>();
  }
  static std::string Print(float v) { return PrintFloat(v); }
  static bool Parse(std::string_view t, World&, float& out) { return ParseFloat(t, out); }
  static FieldTarget Follow(const float&) { return {}; }
};

template <>
struct FieldTraits<std::string> {
  static std::string TypeName() { return "string"; }
  static std::string Check(nlohmann::json& v, const LoadScope&) {
    return v.is_string() ? "" : "expected a string";
  }
  static void Read(const nlohmann::json& v, const InstanceScope&, std::string& out) {
    out = v.get<std::string>();
  }
  static std::string Print(const std::string& v) { return v; }
  static bool Parse(std::string_view t, World&, std::string& out) {
    out = std::string(t);
    return true;
  }
  static FieldTarget Follow(const std::string&) { return {}; }
};

template <>
struct FieldTraits<Vec3> {
  static std::string TypeName() { return "vector"; }
  static std::string Check(nlohmann::json& v, const LoadScope&) {
    if (!v.is_array() || v.size() != 3) return "expected [x, y, z]";
    for (auto& e : v)
      if (!e.is_number()) return "expected [x, y, z]";
    for (auto& e : v)
      if (std::string err = CheckFloat(e); !err.empty()) return err;
    return "";
  }
  static void Read(const nlohmann::json& v, const InstanceScope&, Vec3& out) {
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }
  static std::string Print(const Vec3& v) {
    return "(" + PrintFloat(v.x) + ", " + PrintFloat(v.y) + ", " + PrintFloat(v.z) + ")";
  }
  static bool Parse(std::string_view t, World&, Vec3& out);
  static FieldTarget Follow(const Vec3&) { return {}; }
};

template <>
struct FieldTraits<Vec2> {
  static std::string TypeName() { return "vector2"; }
  static std::string Check(nlohmann::json& v, const LoadScope&) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      return "expected [x, y]";
    for (auto& e : v)
      if (std::string err = CheckFloat(e); !err.empty()) return err;
    return "";
  }
  static void Read(const nlohmann::json& v, const InstanceScope&, Vec2& out) {
    out = {v[0].get<float>(), v[1].get<float>()};
  }
  static std::string Print(const Vec2& v) {
    return "(" + PrintFloat(v.x) + ", " + PrintFloat(v.y) + ")";
  }
  // "x,y", with or without parentheses and spaces.
  static bool Parse(std::string_view t, World&, Vec2& out) {
    std::string s;
    for (char ch : t)
      if (ch != '(' && ch != ')' && ch != ' ') s += ch;
    size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    Vec2 v;
    if (!ParseFloat(std::string_view(s).substr(0, comma), v.x) ||
        !ParseFloat(std::string_view(s).substr(comma + 1), v.y))
      return false;
    out = v;
    return true;
  }
  static FieldTarget Follow(const Vec2&) { return {}; }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static const EnumInfo& Info() {
    static const EnumInfo fallback{"enum", {}};
    const EnumInfo* info = FindEnumInfo(std::type_index(typeid(E)));
    return info ? *info : fallback;
  }
  static std::string TypeName() { return Info().name; }
  static std::string Check(nlohmann::json& v, const LoadScope&) {
    if (v.is_string()) {
      const int* value = Info().ValueOf(v.get<std::string>());
      if (!value) return "unknown " + Info().name + " value \"" + v.get<std::string>() + "\"";
      v = *value;
      return "";
    }
    if (v.is_number_integer() && CheckInt(v).empty() && Info().NameOf(v.get<int>())) return "";
    return "expected a " + Info().name + " name";
  }
  static void Read(const nlohmann::json& v, const InstanceScope&, E& out) { out = E(v.get<int>()); }
  static std::string Print(E v) {
    const std::string* name = Info().NameOf(int(v));
    return name ? *name : std::to_string(int(v));
  }
  static bool Parse(std::string_view t, World&, E& out) {
    const int* value = Info().ValueOf(t);
    if (!value) return false;
    out = E(*value);
    return true;
  }
  static FieldTarget Follow(const E&) { return {}; }
};

template <>
struct FieldTraits<ObjectRef> {
  static std::string TypeName() { return "object"; }
  static std::string Check(nlohmann::json& v, const LoadScope& scope);
  static void Read(const nlohmann::json& v, const InstanceScope& scope, ObjectRef& out) {
    out = v.is_null() ? ObjectRef() : ObjectRef(scope.Object(v["$node"].get<int>()));
  }
  static std::string Print(const ObjectRef& v);
  static bool Parse(std::string_view t, World& world, ObjectRef& out);
  static FieldTarget Follow(const ObjectRef& v) { return {v.TryGet(), nullptr}; }
};

// Shared by every Ref<T>: checks and reads against T's registered type.
struct ComponentRefTraits {
  static std::string Check(nlohmann::json& v, const LoadScope& scope, std::type_index type);
  static Component* Read(const nlohmann::json& v, const InstanceScope& scope);
  static std::string Print(const Component* c);
  static GameObject* ParseObject(std::string_view t, World& world, bool& ok);
};

template <class T>
struct FieldTraits<Ref<T>> {
  static std::string TypeName() { return "component"; }
  static std::string Check(nlohmann::json& v, const LoadScope& scope) {
    return ComponentRefTraits::Check(v, scope, std::type_index(typeid(T)));
  }
  static void Read(const nlohmann::json& v, const InstanceScope& scope, Ref<T>& out) {
    out = Ref<T>(dynamic_cast<T*>(ComponentRefTraits::Read(v, scope)));
  }
  static std::string Print(const Ref<T>& v) { return ComponentRefTraits::Print(v.TryGet()); }
  static bool Parse(std::string_view t, World& world, Ref<T>& out) {
    bool ok = false;
    GameObject* object = ComponentRefTraits::ParseObject(t, world, ok);
    if (!ok) return false;
    T* component = object ? object->GetComponent<T>() : nullptr;
    if (object && !component) return false;
    out = Ref<T>(component);
    return true;
  }
  static FieldTarget Follow(const Ref<T>& v) { return {nullptr, v.TryGet()}; }
};

template <>
struct FieldTraits<Template> {
  static std::string TypeName() { return "template"; }
  static std::string Check(nlohmann::json& v, const LoadScope& scope);
  static void Read(const nlohmann::json& v, const InstanceScope& scope, Template& out);
  static std::string Print(const Template& v) { return v ? v.name() : "none"; }
  static bool Parse(std::string_view t, World&, Template& out) {
    if (t != "none") return false;
    out = Template();
    return true;
  }
  static FieldTarget Follow(const Template&) { return {}; }
};

template <class E>
struct FieldTraits<std::vector<E>> {
  static std::string TypeName() { return "list of " + FieldTraits<E>::TypeName(); }
  static std::string Check(nlohmann::json& v, const LoadScope& scope) {
    if (!v.is_array()) return "expected a list";
    for (size_t i = 0; i < v.size(); ++i) {
      std::string err = FieldTraits<E>::Check(v[i], scope);
      if (!err.empty()) return "[" + std::to_string(i) + "]: " + err;
    }
    return "";
  }
  static void Read(const nlohmann::json& v, const InstanceScope& scope, std::vector<E>& out) {
    out.clear();
    out.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i)
      FieldTraits<E>::Read(v[i], scope, out[i]);
  }
  static std::string Print(const std::vector<E>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) s += ", ";
      if constexpr (std::is_same_v<E, bool>)
        s += FieldTraits<bool>::Print(bool(v[i]));
      else
        s += FieldTraits<E>::Print(v[i]);
    }
    return s + "]";
  }
  static bool Parse(std::string_view, World&, std::vector<E>&) { return false; }
  static FieldTarget Follow(const std::vector<E>&) { return {}; }
};

// The shape of a field's value: its kind, whether it is empty, what it names, and its numbers.
// Plain values are never empty and name nothing.
template <class T, class Enable = void>
struct FieldShape {
  static constexpr ValueKind kKind = ValueKind::Plain;
  static constexpr ValueKind kElement = ValueKind::Plain;
  static bool Empty(const T&) { return false; }
  static void Targets(const T&, std::vector<FieldTarget>&) {}
  static void Numbers(const T&, std::vector<double>&) {}
};

template <class T>
struct FieldShape<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr ValueKind kKind = ValueKind::Plain;
  static constexpr ValueKind kElement = ValueKind::Plain;
  static bool Empty(const T&) { return false; }
  static void Targets(const T&, std::vector<FieldTarget>&) {}
  static void Numbers(const T& v, std::vector<double>& out) { out.push_back(double(v)); }
};

template <>
struct FieldShape<Vec3> {
  static constexpr ValueKind kKind = ValueKind::Plain;
  static constexpr ValueKind kElement = ValueKind::Plain;
  static bool Empty(const Vec3&) { return false; }
  static void Targets(const Vec3&, std::vector<FieldTarget>&) {}
  static void Numbers(const Vec3& v, std::vector<double>& out) {
    out.push_back(double(v.x));
    out.push_back(double(v.y));
    out.push_back(double(v.z));
  }
};

template <>
struct FieldShape<Vec2> {
  static constexpr ValueKind kKind = ValueKind::Plain;
  static constexpr ValueKind kElement = ValueKind::Plain;
  static bool Empty(const Vec2&) { return false; }
  static void Targets(const Vec2&, std::vector<FieldTarget>&) {}
  static void Numbers(const Vec2& v, std::vector<double>& out) {
    out.push_back(double(v.x));
    out.push_back(double(v.y));
  }
};

template <>
struct FieldShape<ObjectRef> {
  static constexpr ValueKind kKind = ValueKind::Object;
  static constexpr ValueKind kElement = ValueKind::Object;
  static bool Empty(const ObjectRef& v) { return !v.TryGet(); }
  static void Targets(const ObjectRef& v, std::vector<FieldTarget>& out) {
    if (GameObject* o = v.TryGet()) out.push_back({o, nullptr});
  }
  static void Numbers(const ObjectRef&, std::vector<double>&) {}
};

template <class T>
struct FieldShape<Ref<T>> {
  static constexpr ValueKind kKind = ValueKind::Component;
  static constexpr ValueKind kElement = ValueKind::Component;
  static bool Empty(const Ref<T>& v) { return !v.TryGet(); }
  static void Targets(const Ref<T>& v, std::vector<FieldTarget>& out) {
    if (T* c = v.TryGet()) out.push_back({nullptr, c});
  }
  static void Numbers(const Ref<T>&, std::vector<double>&) {}
};

template <>
struct FieldShape<Template> {
  static constexpr ValueKind kKind = ValueKind::Template;
  static constexpr ValueKind kElement = ValueKind::Template;
  static bool Empty(const Template& v) { return !v; }
  static void Targets(const Template&, std::vector<FieldTarget>&) {}
  static void Numbers(const Template&, std::vector<double>&) {}
};

template <class E>
struct FieldShape<std::vector<E>> {
  static constexpr ValueKind kKind = ValueKind::List;
  static constexpr ValueKind kElement = FieldShape<E>::kKind;
  static bool Empty(const std::vector<E>& v) { return v.empty(); }
  static void Targets(const std::vector<E>& v, std::vector<FieldTarget>& out) {
    if constexpr (!std::is_same_v<E, bool>)
      for (const E& e : v)
        FieldShape<E>::Targets(e, out);
  }
  static void Numbers(const std::vector<E>&, std::vector<double>&) {}
};

}  // namespace kale
