/*
 * Turns a text expression into a read, a write or a call on the live scene. Locate does the shared
 * work: it finds the starting object or component, follows reference fields segment by segment and
 * returns a Place holding the last segment as text. Evaluate, Assign and Call then look that
 * member up as an object property, a field or an operation. Failures travel back as text, and a
 * non-empty error stops each of them before it uses the place.
 */
#include "engine/probes.h"

#include <vector>

#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

namespace {

// Keeps empty parts and returns at least one, so callers may read element 0 without a check:
// "a..b" gives "a", "" and "b", and empty text gives one empty part.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.emplace_back(s.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// Where an expression leads: an object property, or a field of a component.
struct Place {
  // When error is empty, at least one of the two pointers is set. Evaluate and Assign test object
  // first, so a leftover object would hide the component.
  GameObject* object = nullptr;
  Component* component = nullptr;
  std::string member;  // the last segment
  std::string error;
};

bool IsObjectProperty(std::string_view p) {
  return FindObjectProperty(p) != nullptr;
}

Component* FindComponent(GameObject& o, std::string_view typeName) {
  // Matches the exact type name, so a derived component is not found under its base's name; the
  // first match wins.
  for (const auto& c : o.components())
    if (c->type().name() == typeName) return c.get();
  return nullptr;
}

// Walks every segment but the last.
Place Locate(World& world, std::string_view expr) {
  Place place;
  std::vector<std::string> segments;
  if (!expr.empty() && expr[0] == '#') {
    size_t slash = expr.find('/');
    std::string_view name;
    if (slash == std::string_view::npos) {
      // Splitting at the last dot lets the object's name contain dots: "#a.b.position" is object
      // "a.b" and member "position".
      size_t dot = expr.rfind('.');
      if (dot == std::string_view::npos) return {nullptr, nullptr, "", "expected #name.property"};
      name = expr.substr(1, dot - 1);
      segments = {std::string(expr.substr(dot + 1))};
    } else {
      name = expr.substr(1, slash - 1);
      segments = Split(expr.substr(slash + 1), '.');
    }
    place.object = world.FindByName(name);
    if (!place.object)
      return {nullptr, nullptr, "", "no object named \"" + std::string(name) + "\""};
    if (slash != std::string_view::npos) {
      place.component = FindComponent(*place.object, segments[0]);
      if (!place.component)
        return {nullptr, nullptr, "", "\"" + std::string(name) + "\" has no " + segments[0]};
      // Cleared so that the member is looked up on the component.
      place.object = nullptr;
      segments.erase(segments.begin());
    }
  } else {
    segments = Split(expr, '.');
    const TypeInfo* type = Registry::Get().Find(segments[0]);
    if (!type) return {nullptr, nullptr, "", "unknown component type \"" + segments[0] + "\""};
    place.component = world.FindComponentOfType(*type);
    if (!place.component) return {nullptr, nullptr, "", "the scene has no active " + segments[0]};
    segments.erase(segments.begin());
  }
  if (segments.empty()) return {nullptr, nullptr, "", "expected a field after the type"};
  for (size_t i = 0; i + 1 < segments.size(); ++i) {
    // A chain that has reached an object can take one last property but cannot pass through
    // another segment.
    if (!place.component)
      return {nullptr, nullptr, "", "\"" + segments[i] + "\" follows an object"};
    const FieldInfo* f = place.component->type().FindField(segments[i]);
    if (!f)
      return {nullptr, nullptr, "",
              place.component->type().name() + " has no field \"" + segments[i] + "\""};
    FieldTarget t = f->Follow(*place.component);
    if (!t.object && !t.component) return {nullptr, nullptr, "", segments[i] + " is none"};
    place.object = t.object;
    place.component = t.component;
  }
  place.member = segments.back();
  // A component followed by an object property means its object.
  if (place.component && !place.component->type().FindField(place.member) &&
      IsObjectProperty(place.member)) {
    // The component's own field wins over an object property of the same name;
    // "RigidBody.position" finds no such field and so moves on to the object.
    place.object = &place.component->gameObject();
    place.component = nullptr;
  }
  return place;
}

ProbeResult ReadProperty(GameObject& o, const std::string& p) {
  const ObjectProperty* property = FindObjectProperty(p);
  if (!property) return {false, "objects have no property \"" + p + "\""};
  return {true, property->print(o)};
}

}  // namespace

ProbeResult Evaluate(World& world, std::string_view expr) {
  Place place = Locate(world, expr);
  if (!place.error.empty()) return {false, place.error};
  if (place.object) return ReadProperty(*place.object, place.member);
  const FieldInfo* f = place.component->type().FindField(place.member);
  if (!f) return {false, place.component->type().name() + " has no field \"" + place.member + "\""};
  return {true, f->Print(*place.component)};
}

ProbeResult Assign(World& world, std::string_view expr, std::string_view value) {
  Place place = Locate(world, expr);
  if (!place.error.empty()) return {false, place.error};
  if (place.object) {
    const ObjectProperty* property = FindObjectProperty(place.member);
    if (!property) return {false, "objects have no property \"" + place.member + "\""};
    if (!property->set) return {false, "cannot set \"" + place.member + "\""};
    // The setter answers with an error text, and an empty one means success.
    std::string error = property->set(*place.object, value, world);
    return {error.empty(), error};
  }
  const FieldInfo* f = place.component->type().FindField(place.member);
  if (!f) return {false, place.component->type().name() + " has no field \"" + place.member + "\""};
  if (!f->Parse(*place.component, value, world))
    return {false, "\"" + std::string(value) + "\" is not a " + f->typeName()};
  return {true, ""};
}

ProbeResult Call(World& world, std::string_view expr) {
  Place place = Locate(world, expr);
  if (!place.error.empty()) return {false, place.error};
  if (!place.component) return {false, "operations belong to components"};
  // Checked before the call so that an unknown name is reported as text; inherited operations
  // count, since the lookup climbs to base types.
  if (!place.component->type().FindOperation(place.member))
    return {false, place.component->type().name() + " has no operation \"" + place.member + "\""};
  place.component->CallOperation(place.member);
  return {true, ""};
}

}  // namespace kale
