/*
 * Keeps the component types and enums that are looked up by name or C++ type, and turns reference
 * fields between JSON, text and live pointers. References load in two stages: Check resolves a
 * text reference and rewrites the JSON to node and component indices, and Read later turns those
 * indices into the objects of one instance. Print and Parse serve text values, and the remap
 * functions redirect references after a clone. The helpers at the end build names for messages and
 * test what a receiver can answer.
 */
#include "engine/registry.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "engine/component.h"
#include "engine/content_desc.h"
#include "engine/validation.h"
#include "engine/world.h"

namespace kale {

// --- types ---

std::unique_ptr<Component> TypeInfo::Create() const {
  auto c = factory_();
  return c;
}

const TypeInfo* TypeInfo::base() const {
  // The base is looked up on each call, so a derived type may be declared before its base; an
  // undeclared base gives null and ends the searches below.
  return base_ ? Registry::Get().Find(*base_) : nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  // The type's own fields come first, so a field here hides one of the same name in a base.
  for (const auto& f : fields_)
    if (f->name() == name) return f.get();
  const TypeInfo* b = base();
  return b ? b->FindField(name) : nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
  for (const auto& op : operations_)
    if (op.name == name) return &op;
  const TypeInfo* b = base();
  return b ? b->FindOperation(name) : nullptr;
}

const RoutineInfo* TypeInfo::FindRoutine(std::string_view name) const {
  for (const auto& r : routines_)
    if (r.name == name) return &r;
  const TypeInfo* b = base();
  return b ? b->FindRoutine(name) : nullptr;
}

bool TypeInfo::Accepts(const TypeInfo& other) const {
  if (&other == this) return true;
  // The test needs a real object of the other type, so one is built on first use and kept there
  // for later calls.
  if (!other.prototype_) other.prototype_ = other.factory_();
  return isInstance_(other.prototype_.get());
}

Registry& Registry::Get() {
  // Built on first use, so a declaration made during static initialization finds a live registry
  // whatever the file order.
  static Registry registry;
  return registry;
}

TypeInfo& Registry::Declare(std::string name, std::type_index cppType) {
  if (byName_.count(name) || byType_.count(cppType)) {
    std::fprintf(stderr, "component type %s registered twice\n", name.c_str());
    std::abort();
  }
  auto info = std::make_unique<TypeInfo>(name, cppType);
  TypeInfo& ref = *info;
  // byName_ owns the TypeInfo and byType_ only points at it, so the two entries must be added
  // together; ref stays valid after the move.
  byType_[cppType] = &ref;
  byName_[std::move(name)] = std::move(info);
  return ref;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index cppType) const {
  auto it = byType_.find(cppType);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() const {
  std::vector<const TypeInfo*> all;
  for (const auto& [name, info] : byName_)
    all.push_back(info.get());
  return all;
}

// Run this once the types are declared, because the rules hold type ids that may name types
// declared later. It gathers the errors instead of stopping at the first.
std::vector<std::string> Registry::SchemaErrors() const {
  std::vector<std::string> errors;
  auto known = [&](std::type_index type, const std::string& where) {
    if (!Find(type)) errors.push_back(where + ": names a component type that is not registered");
  };
  for (const auto& [name, info] : byName_) {
    if (info->base_) known(*info->base_, name + " base");
    for (const FieldRule& rule : info->fieldRules_) {
      std::string where = name + "." + rule.field->name();
      if (!rule.field->IsReference())
        errors.push_back(where + ": holds a " + rule.field->typeName() + ", not a reference");
      for (std::type_index t : rule.carries)
        known(t, where);
    }
    for (const SiblingRule& rule : info->siblingRules_)
      known(rule.type, name);
    for (const RangeRule& rule : info->rangeRules_)
      if (rule.field->IsReference())
        errors.push_back(name + "." + rule.field->name() + ": a range on a reference");
    for (const FieldInfo* f : info->switchesOn_)
      if (f->elementKind() != ValueKind::Object)
        errors.push_back(name + "." + f->name() + ": switches on what is not a list of objects");
  }
  for (const TagRule& rule : tagRules_)
    known(rule.type, "tag " + rule.tag);
  return errors;
}

const char* ValueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Plain:
      return "value";
    case ValueKind::Object:
      return "object reference";
    case ValueKind::Component:
      return "component reference";
    case ValueKind::Template:
      return "template";
    case ValueKind::List:
      return "list";
  }
  return "value";
}

const TypeInfo* TypeInfoOf(std::type_index type) {
  return Registry::Get().Find(type);
}

// --- enums ---

namespace {
// Hashed for the same reason as the registry's types.
std::unordered_map<std::type_index, EnumInfo>& Enums() {
  static std::unordered_map<std::type_index, EnumInfo> enums;
  return enums;
}
}  // namespace

const std::string* EnumInfo::NameOf(int value) const {
  for (const auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

const int* EnumInfo::ValueOf(std::string_view name) const {
  for (const auto& [n, v] : values)
    if (n == name) return &v;
  return nullptr;
}

void DeclareEnumInfo(std::type_index type, EnumInfo info) {
  // Declaring the same enum again replaces its entry, unlike a component type, which aborts.
  Enums()[type] = std::move(info);
}

const EnumInfo* FindEnumInfo(std::type_index type) {
  auto it = Enums().find(type);
  return it == Enums().end() ? nullptr : &it->second;
}

const EnumInfo* FindEnumInfo(std::string_view name) {
  for (const auto& [type, info] : Enums())
    if (info.name == name) return &info;
  return nullptr;
}

// --- values ---

std::string PrintFloat(float value) {
  char buf[32];
  // Gives the shortest text that reads back as the same float, such as 0.1 rather than a long
  // tail; to_chars writes no terminator, so r.ptr marks the end.
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

bool FieldTraits<Vec3>::Parse(std::string_view t, World&, Vec3& out) {
  std::string s;
  for (char ch : t)
    if (ch != '(' && ch != ')' && ch != ' ') s += ch;
  float v[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    size_t comma = s.find(',', start);
    // A comma must follow the first two parts and not the third: "1,2" fails on the second pass
    // and "1,2,3,4" on the third.
    if ((i < 2) != (comma != std::string::npos)) return false;
    std::string part = s.substr(start, i < 2 ? comma - start : std::string::npos);
    if (!ParseFloat(part, v[i])) return false;
    start = comma + 1;
  }
  out = {v[0], v[1], v[2]};
  return true;
}

GameObject* FindObjectByName(World& world, std::string_view name) {
  return world.FindByName(name);
}

std::string FieldTraits<ObjectRef>::Check(nlohmann::json& v, const LoadScope& scope) {
  if (v.is_null()) return "";
  if (!v.is_string()) return "expected a reference like \"@id\" or null";
  int node = -1;
  std::string err = scope.ResolveObject(v.get<std::string>(), node);
  if (!err.empty()) return err;
  // The JSON now holds the node index, not the text; on an error it keeps the text.
  v = nlohmann::json{{"$node", node}};
  return "";
}

std::string FieldTraits<ObjectRef>::Print(const ObjectRef& v) {
  GameObject* o = v.TryGet();
  return o ? o->name() : "none";
}

bool FieldTraits<ObjectRef>::Parse(std::string_view t, World& world, ObjectRef& out) {
  bool ok = false;
  GameObject* o = ComponentRefTraits::ParseObject(t, world, ok);
  // "none" is a success that clears the reference, while a failed lookup leaves out as it was.
  if (ok) out = ObjectRef(o);
  return ok;
}

std::string ComponentRefTraits::Check(nlohmann::json& v, const LoadScope& scope,
                                      std::type_index type) {
  if (v.is_null()) return "";
  if (!v.is_string()) return "expected a reference like \"@id\" or null";
  const TypeInfo* wanted = TypeInfoOf(type);
  if (!wanted) return "field of an unregistered component type";
  int node = -1, component = -1;
  std::string err = scope.ResolveComponent(v.get<std::string>(), *wanted, node, component);
  if (!err.empty()) return err;
  v = nlohmann::json{{"$node", node}, {"$component", component}};
  return "";
}

// Expects null or the form that Check wrote, since it reads both keys without testing for them. A
// missing object or an index past its components gives null.
Component* ComponentRefTraits::Read(const nlohmann::json& v, const InstanceScope& scope) {
  if (v.is_null()) return nullptr;
  GameObject* o = scope.Object(v["$node"].get<int>());
  size_t index = v["$component"].get<size_t>();
  return o && index < o->components().size() ? o->components()[index].get() : nullptr;
}

std::string ComponentRefTraits::Print(const Component* c) {
  return c ? c->gameObject().name() : "none";
}

GameObject* ComponentRefTraits::ParseObject(std::string_view t, World& world, bool& ok) {
  // Null alone is ambiguous, so ok separates a deliberate none from a name that was not found. An
  // object really named "none" is still reached as "#none".
  ok = true;
  if (t == "none" || t == "null") return nullptr;
  if (t.size() > 1 && t[0] == '#') {
    if (GameObject* o = world.FindByName(t.substr(1))) return o;
  }
  ok = false;
  return nullptr;
}

std::string FieldTraits<Template>::Check(nlohmann::json& v, const LoadScope& scope) {
  if (v.is_null()) return "";
  if (!v.is_string())
    return "expected a template name like \"prefabs/soldier\", an object like \"@id\", or null";
  std::string text = v.get<std::string>();
  // The "@" picks the form: an object reference is rewritten to a node index, and other text stays
  // a string once ResolveTemplate accepts it. Read tells the two apart by the JSON kind.
  if (!text.empty() && text[0] == '@') {
    int node = -1;
    std::string err = scope.ResolveObject(text, node);
    if (err.empty()) v = nlohmann::json{{"$node", node}};
    return err;
  }
  return scope.ResolveTemplate(text);
}

void FieldTraits<Template>::Read(const nlohmann::json& v, const InstanceScope& scope,
                                 Template& out) {
  if (v.is_null())
    out = Template();
  else if (v.is_object())
    out = Template(ObjectRef(scope.Object(v["$node"].get<int>())));
  else
    out = scope.GetTemplate(v.get<std::string>());
}

std::string Template::name() const {
  // A template with a description uses its name; otherwise the live source object names it, and a
  // lost source gives an empty name.
  if (desc_) return desc_->name;
  GameObject* o = source_.TryGet();
  return o ? o->name() : "";
}

}  // namespace kale

namespace kale {

void RemapClone(ObjectRef& v, const CloneMap& map) {
  if (GameObject* o = v.TryGet()) v = ObjectRef(map.Map(o));
}

Component* RemapComponent(Component* c, const CloneMap& map) {
  GameObject* original = &c->gameObject();
  GameObject* clone = map.Map(original);
  if (clone == original) return c;
  const auto& comps = original->components();
  // Components are paired by position: the third on the original becomes the third on the clone. A
  // clone with too few gives null.
  for (size_t k = 0; k < comps.size(); ++k)
    if (comps[k].get() == c && k < clone->components().size()) return clone->components()[k].get();
  return nullptr;
}

void RemapClone(Template& v, const CloneMap& map) {
  // Only a template with a live source object is remapped; others keep their value.
  if (GameObject* o = v.source().TryGet()) v = Template(ObjectRef(map.Map(o)));
}

}  // namespace kale

namespace kale {

// --- validation helpers ---

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names)
    s += (s.empty() ? "" : ", ") + Quoted(n);
  return s;
}

std::string FieldPath(const Component& c, std::string_view field) {
  return c.type().name() + "." + std::string(field);
}

std::string FieldPath(const Component& c, std::string_view field, size_t index) {
  return FieldPath(c, field) + "[" + std::to_string(index) + "]";
}

const Component* FindOfType(const GameObject& object, const TypeInfo& type) {
  // Accepts lets a derived component stand in for the requested type.
  for (const auto& c : object.components())
    if (type.Accepts(c->type())) return c.get();
  return nullptr;
}

bool AnswersCall(const GameObject& receiver, std::string_view operation, bool routines) {
  std::string_view op = operation;
  const TypeInfo* only = nullptr;
  // A dot limits the call to one type: "RigidBody.ReleaseConstraints" asks only components that
  // RigidBody accepts, while "ReleaseConstraints" asks them all. An unknown type answers no.
  if (size_t dot = op.find('.'); dot != std::string_view::npos) {
    only = Registry::Get().Find(op.substr(0, dot));
    if (!only) return false;
    op = op.substr(dot + 1);
  }
  for (const auto& c : receiver.components()) {
    if (only && !only->Accepts(c->type())) continue;
    if (c->type().FindOperation(op) || (routines && c->type().FindRoutine(op))) return true;
  }
  return false;
}

}  // namespace kale
