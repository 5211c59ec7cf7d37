// What the game's operations expect of authored data, as tables where a rule is plain data
// (references that must be set, components a referenced object or template must carry, the
// animation parameters a component sets) and as code where it ties several fields together
// (tower lists, brick groups, castle pieces, tags of soldiers and bases).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "apps/check/checker.h"
#include "engine/template.h"

namespace kale {
class World;
class GameObject;
class Component;
}  // namespace kale

namespace kale::check {

// Some fields are set where the template is placed (the level sets a builder's castle); some
// must be set by the template itself (a ranged soldier's launcher names its own muzzle).
enum class Scope { Template, Placed };

// A rule applies to a component only when the printed value of `field` is one of `values`
// (or, with `unless`, is none of them). An empty field: always.
struct When {
  std::string_view field;
  std::vector<std::string_view> values;
  bool unless = false;
};

// A reference an operation uses: empty in content, that operation stops there.
struct ReferenceRule {
  std::string_view type;
  std::string_view field;
  Scope scope;
  std::string_view use;  // what needs it, for the message
  When when = {};
};

// What the object a reference names (or the root of the template it names) must carry.
struct TargetRule {
  std::string_view type;
  std::string_view field;
  Scope scope;
  std::vector<std::string_view> components;  // each as the type or a subtype
  std::vector<std::string_view> triggers;    // of the Animator among those components
  std::string_view use;
  When when = {};
};

// The animation parameters a component sets on the Animator of its own object.
struct AnimatorRule {
  std::string_view type;
  Scope scope;
  std::vector<std::string_view> bools;
  std::vector<std::string_view> triggers;
  bool brickIcons = false;  // also "b0", "b1", ... for each of its brick icons
};

// An authored value that the game needs to be one of a few.
struct ValueRule {
  std::string_view type;
  std::string_view field;
  Scope scope;
  std::vector<std::string_view> allowed;
  std::string_view why;
};

const std::vector<ReferenceRule>& ReferenceRules();
const std::vector<TargetRule>& TargetRules();
const std::vector<AnimatorRule>& AnimatorRules();
const std::vector<ValueRule>& ValueRules();

// Entries of the tables that do not match the component registry (an unknown type or field, a
// reference rule on a field that holds no reference): empty when the tables are sound.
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

// Runs every rule on `root` and its descendants. `placed` is true for levels and scenes, where
// every rule applies; a template file on its own answers only for what it must set itself.
// Templates the content names are copied into `scratch` to look at their roots.
void CheckHierarchy(const GameObject& root, bool placed, World& scratch, Findings& findings);

// Rules on a whole level or scene: the level root's Level, one match controller, one loader, a
// tuning panel somewhere.
void CheckLevelRoot(const GameObject& root, Findings& findings);
void CheckScene(World& world, const GameObject* levelCopy, Findings& findings);

}  // namespace kale::check
