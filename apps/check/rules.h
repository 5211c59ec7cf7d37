// The walk over loaded content: every object and component against what the registry says the
// game's operations expect of authored data (the references they use, what the objects those
// name carry, the components beside them, the ranges of numbers, the tags' components, and each
// type's validation functions), and the rules the game declares on whole levels and scenes.
// Nothing here names a component or a field: a rule lives with its component.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apps/check/checker.h"

namespace kale {
class World;
class GameObject;
}  // namespace kale

namespace kale::check {

// Rules of the registry that name what it does not hold: empty when the schema is sound.
std::vector<std::string> RuleTableErrors();

// The problems of one file, each once, in the order found.
class Findings {
 public:
  explicit Findings(std::string file) : file_(std::move(file)) {}
  void Add(std::string where, std::string what);
  // At `object`, or at `object`/`field` ("Type.field") when a field is at fault.
  void At(const GameObject& object, std::string_view field, std::string what);
  const std::string& file() const { return file_; }
  std::vector<Problem> Take() { return std::move(problems_); }

 private:
  std::string file_;
  std::vector<Problem> problems_;
};

// Checks `root` and its descendants. `placed` is true for levels and scenes, where every rule
// applies; a template file on its own answers only for what it sets itself. Templates the
// content names are copied into `scratch` to look at their roots.
void CheckHierarchy(const GameObject& root, bool placed, World& scratch, Findings& findings);

// The game's rules on a level file's root object, and on the created app scene.
void CheckLevelRoot(const GameObject& root, World& scratch, Findings& findings);
void CheckScene(World& world, World& scratch, Findings& findings);

// Objects of the created app scene that came from another file and answer there.
std::vector<const GameObject*> LoadedElsewhere(const World& world);

}  // namespace kale::check
