// Reading, writing and calling by name, for the headless runner's probes, scripts and any
// inspector. Expressions:
//   Type.field              a field of the scene's single component of that type
//   Type.ref.field          a chain through reference fields
//   #name/Type.field        a field of a named object's component
//   #name.position          the object itself: any of its registered properties (position,
//                           localPosition, rotation, localRotation, localScale, active,
//                           activeSelf, tag, name, childCount)
// Values print as probes show them: lists as [a, b], references as the object's name or none,
// enums by name, bools as true/false, vectors as (x, y, z).
#pragma once

#include <string>
#include <string_view>

namespace kale {

class World;

struct ProbeResult {
  bool ok = false;
  std::string text;  // the value, or what went wrong
};

ProbeResult Evaluate(World& world, std::string_view expr);
// Sets a field, or a property of an object that has a setter, from text.
ProbeResult Assign(World& world, std::string_view expr, std::string_view value);
// Calls an operation by name: "tester.Reset", "#Play/Button.Click".
ProbeResult Call(World& world, std::string_view expr);

}  // namespace kale
