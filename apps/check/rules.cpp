#include "apps/check/rules.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>

#include "builder/ai_manager.h"
#include "builder/ai_yedek.h"
#include "castle/brick_image.h"
#include "castle/bricks_fall.h"
#include "castle/kale.h"
#include "castle/tower.h"
#include "combat/cornerman_manager.h"
#include "combat/nexus.h"
#include "combat/rocket.h"
#include "combat/weapon.h"
#include "engine/animation/animator.h"
#include "engine/packages/feedback_player.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/level.h"
#include "match/my_game_manager.h"
#include "match/tester.h"
#include "vocabulary/enums.h"

namespace kale::check {

namespace {
constexpr Scope kPlaced = Scope::Placed;
constexpr Scope kTemplate = Scope::Template;
const When kSoldierTeams{"midMan", {"Player", "Green"}};
const When kComputerDriven{"midMan", {"Player"}, /*unless=*/true};
const When kPlayerOnly{"midMan", {"Player"}};
// A full load is 27 brick groups on the back.
constexpr size_t kFullLoad = 27;
}  // namespace

const std::vector<ReferenceRule>& ReferenceRules() {
  static const std::vector<ReferenceRule> rules = {
      // The builder.
      {"AIManager", "SimpleTrail", kPlaced, "its creation step and every chop use it"},
      {"AIManager", "ChopFeedBack", kPlaced, "every strike on a tower plays it"},
      {"AIManager", "HPFeedback", kPlaced, "every strike on the HP tower plays it"},
      {"AIManager", "meleeCreep", kPlaced, "the castle makes this team's soldiers from it",
       kSoldierTeams},
      {"AIManager",
       "_base",
       kPlaced,
       "the builder walks there to unload",
       {"midMan", {"Yellow", "Purple"}}},
      {"AIManager", "spawnPointMelee", kPlaced,
       "soldiers are made there, and builder and soldiers face it when the match ends"},
      {"AIManager",
       "spawnPointRanged",
       kPlaced,
       "the green builder unloads there on some trips",
       {"midMan", {"Green"}}},
      {"AIManager", "enemyBase", kPlaced, "every soldier the castle makes marches on it",
       kSoldierTeams},
      {"AIManager", "enemyBaseLookAtPos", kPlaced, "soldiers face it when they strike the base",
       kSoldierTeams},
      {"AIManager", "myNexus", kPlaced, "the frame step and the HP tower read the base's life"},
      {"AIManager", "towers", kPlaced, "regrowth brings towers back from its children"},
      {"AIManager", "towerPos", kPlaced, "regrowth brings walk-to points back from its children"},
      {"AIManager", "HPTower", kPlaced, "chopping the HP tower switches it off"},
      {"AIManager", "HPTowerPos", kPlaced, "the builder walks there to chop the HP tower",
       kComputerDriven},
      {"AIManager", "brickFallPos", kPlaced, "a stumble drops the load there", kPlayerOnly},
      {"AIManager", "bircksPrefab", kPlaced, "a stumble bursts the load from it", kPlayerOnly},
      {"AIManager", "bircksParent", kPlaced, "every strike lights one of its icons"},
      {"AIManager", "canvas", kPlaced, "the first strike shows it"},
      {"AIManager", "kale", kPlaced, "every delivery builds this castle"},
      {"AIManager", "enemyAI", kPlaced,
       "this team's soldiers knock bricks off the enemy castle through it", kSoldierTeams},
      // The spare builder.
      {"AIYedek", "SimpleTrail", kPlaced, "its creation step and every chop use it"},
      {"AIYedek", "ChopFeedBack", kPlaced, "every chop plays it"},
      {"AIYedek", "cornerFeedback", kPlaced, "every soldier made alone plays it"},
      {"AIYedek", "_base", kPlaced, "the builder walks there to unload"},
      {"AIYedek", "spawnPoint", kPlaced, "soldiers are made there"},
      {"AIYedek",
       "spawnPoint2",
       kPlaced,
       "with two spawn points soldiers are also made there",
       {"numOfSpawnPoints", {"1"}, /*unless=*/true}},
      {"AIYedek", "cornerMan", kPlaced, "every unloading makes soldiers from it"},
      // The castle.
      {"Kale", "aIManager", kPlaced, "soldier production reads its builder"},
      {"Kale", "tower1", kPlaced, "the castle raises piece 1 from its children"},
      {"Kale", "duvar1", kPlaced, "the castle raises piece 2 from its children"},
      {"Kale", "tower2", kPlaced, "the castle raises piece 3 from its children"},
      {"Kale", "duvar2", kPlaced, "the castle raises piece 4 from its children"},
      {"Kale", "tower3", kPlaced, "the castle raises piece 5 from its children"},
      {"Kale", "duvar3", kPlaced, "the castle raises piece 6 from its children"},
      {"Kale", "tower4", kPlaced, "the castle raises piece 7 from its children"},
      {"Kale", "duvar4", kPlaced, "the castle raises piece 8 from its children"},
      // Match flow.
      {"Level", "manager", kPlaced, "the loader hands the level over to it"},
      {"MyGameManager", "blueAIManager", kPlaced, "the start and the loader move this builder"},
      {"MyGameManager", "greenAIManager", kPlaced, "the defeat camera looks at this builder"},
      {"MyGameManager", "HPTower", kPlaced, "the match shows it at 30 s"},
      {"MyGameManager", "AICamera", kPlaced, "the defeat sequence films through it"},
      {"MyGameManager", "PlayerCamera", kPlaced, "the victory sequence films through it"},
      {"GameManager", "mainVirtualCam", kPlaced, "the level follows the player's builder with it"},
      {"GameManager", "startCam", kPlaced, "the end sequences switch it off"},
      {"GameManager", "mainCamera", kPlaced, "the joystick steers relative to it"},
      {"GameManager", "greenMeleeCreepText", kPlaced, "the level counts soldiers on it"},
      {"GameManager", "greenRangedCreepText", kPlaced, "the level counts soldiers on it"},
      {"GameManager", "blueMeleeCreepText", kPlaced, "the level counts soldiers on it"},
      {"GameManager", "blueRangedCreepText", kPlaced, "the level counts soldiers on it"},
      {"GameManager", "endText", kPlaced, "the end sequences write the banner on it"},
      {"GameManager", "playerFillImage", kPlaced, "hits on the blue base show on it"},
      {"GameManager", "greenFillImage", kPlaced, "hits on the green base show on it"},
      {"GameManager", "greenDiamondWhite", kPlaced, "hits on the green base flash it"},
      {"GameManager", "playerDiamondWhite", kPlaced, "hits on the blue base flash it"},
      {"GameManager", "crossImage", kPlaced, "the HP tower's marker"},
      // Soldiers, weapons, rockets.
      {"CornermanManager", "aIManager", kPlaced,
       "a soldier placed in a level reaches its builder through it at the base and at the end"},
      {"CornermanManager",
       "rocket",
       kTemplate,
       "a ranged soldier fires through it",
       {"creepType", {"Ranged"}}},
      {"Weapon",
       "cornerman",
       kTemplate,
       "a blow on a base reads its soldier",
       {"ranged", {"false"}}},
      {"Weapon",
       "rocketParticle",
       kTemplate,
       "a rocket shows and hides its flame",
       {"ranged", {"true"}}},
      {"Rocket", "cornerman", kTemplate, "every launch reads its soldier"},
      {"Rocket", "rocketPos", kTemplate, "rockets are launched there"},
      {"Rocket", "particlePos", kTemplate, "the launch effect is made there"},
      {"Rocket", "rocketPrefab", kTemplate, "every launch copies it"},
      {"Rocket", "particle", kTemplate, "every launch copies it as the launch effect"},
      // Pieces and scenery.
      {"BrickImage", "text", kTemplate, "every third brick carried shows it"},
      {"FollowTarget", "target", kPlaced, "the camera follows it"},
  };
  return rules;
}

const std::vector<TargetRule>& TargetRules() {
  static const std::vector<TargetRule> rules = {
      {"AIManager",
       "HPTower",
       kPlaced,
       {"BoxCollider", "MeshRenderer", "RotateDiamond"},
       {},
       "chopping the HP tower switches these off"},
      {"AIManager",
       "meleeCreep",
       kPlaced,
       {"CornermanManager"},
       {},
       "soldier production sets it",
       kSoldierTeams},
      {"AIManager",
       "bircksPrefab",
       kPlaced,
       {"BricksFall"},
       {},
       "a stumble bursts it",
       kPlayerOnly},
      {"AIYedek", "cornerMan", kPlaced, {"CornermanManager"}, {}, "every soldier made sets it"},
      {"MyGameManager",
       "blueAIManager",
       kPlaced,
       {"JoystickMotor"},
       {},
       "the start of the match lets it move"},
      {"MyGameManager",
       "HPTower",
       kPlaced,
       {"BoxCollider", "MeshRenderer", "RotateDiamond"},
       {},
       "chopping the HP tower switches these off"},
      {"MyGameManager", "AICamera", kPlaced, {"FollowTarget"}, {}, "the defeat sequence stops it"},
      {"MyGameManager",
       "PlayerCamera",
       kPlaced,
       {"FollowTarget"},
       {},
       "the victory sequence stops it"},
      {"GameManager",
       "greenMeleeCreepText",
       kPlaced,
       {"Animator"},
       {"scale"},
       "a changed count pulses the label"},
      {"GameManager",
       "greenRangedCreepText",
       kPlaced,
       {"Animator"},
       {"scale"},
       "a changed count pulses the label"},
      {"GameManager",
       "blueMeleeCreepText",
       kPlaced,
       {"Animator"},
       {"scale"},
       "a changed count pulses the label"},
      {"GameManager",
       "blueRangedCreepText",
       kPlaced,
       {"Animator"},
       {"scale"},
       "a changed count pulses the label"},
      {"GameManager",
       "greenDiamondWhite",
       kPlaced,
       {"Animator"},
       {"color"},
       "a hit on the base flashes it"},
      {"GameManager",
       "playerDiamondWhite",
       kPlaced,
       {"Animator"},
       {"color"},
       "a hit on the base flashes it"},
      {"Rocket",
       "rocketPrefab",
       kTemplate,
       {"Weapon", "MeshRenderer"},
       {},
       "a rocket hits and hides through them"},
  };
  return rules;
}

const std::vector<AnimatorRule>& AnimatorRules() {
  static const std::vector<AnimatorRule> rules = {
      {"AIManager",
       kPlaced,
       {anim::kWalk, anim::kIdle, anim::kChop, anim::kFall},
       {anim::kVictory, anim::kDefeat},
       true},
      {"AIYedek", kPlaced, {anim::kWalk, anim::kIdle, anim::kChop}, {}, true},
      {"CornermanManager",
       kTemplate,
       {anim::kRun, anim::kAttack, anim::kSoldierIdle},
       {anim::kVictory, anim::kDefeat}},
  };
  return rules;
}

const std::vector<ValueRule>& ValueRules() {
  static const std::vector<ValueRule> rules = {
      {"AIManager",
       "playState",
       kPlaced,
       {"GoToCollect"},
       "nothing else starts the builder's cycle"},
      {"AIYedek",
       "playState",
       kPlaced,
       {"GoToCollect", "BackToBase"},
       "no other first state starts the spare builder's cycle"},
  };
  return rules;
}

namespace {

bool IsReferenceType(const std::string& typeName) {
  return typeName == "object" || typeName == "component" || typeName == "template" ||
         typeName.starts_with("list of object") || typeName.starts_with("list of component");
}

const FieldInfo* FieldOf(std::string_view type, std::string_view field) {
  const TypeInfo* t = Registry::Get().Find(type);
  return t ? t->FindField(field) : nullptr;
}

}  // namespace

std::vector<std::string> RuleTableErrors() {
  std::vector<std::string> errors;
  auto checkField = [&](std::string_view type, std::string_view field, bool reference) {
    std::string name = std::string(type) + "." + std::string(field);
    const FieldInfo* f = FieldOf(type, field);
    if (!Registry::Get().Find(type))
      errors.push_back(name + ": no component type " + std::string(type));
    else if (!f)
      errors.push_back(name + ": " + std::string(type) + " registers no such field");
    else if (reference && !IsReferenceType(f->typeName()))
      errors.push_back(name + ": holds a " + f->typeName() + ", not a reference");
  };
  auto checkWhen = [&](std::string_view type, const When& when) {
    if (!when.field.empty()) checkField(type, when.field, false);
  };
  for (const auto& r : ReferenceRules()) {
    checkField(r.type, r.field, true);
    checkWhen(r.type, r.when);
  }
  for (const auto& r : TargetRules()) {
    checkField(r.type, r.field, true);
    checkWhen(r.type, r.when);
    for (std::string_view c : r.components)
      if (!Registry::Get().Find(c))
        errors.push_back(std::string(r.type) + "." + std::string(r.field) + ": no component type " +
                         std::string(c));
  }
  for (const auto& r : AnimatorRules())
    if (!Registry::Get().Find(r.type)) errors.push_back(std::string(r.type) + ": no such type");
  for (const auto& r : ValueRules())
    checkField(r.type, r.field, false);
  return errors;
}

void Findings::Add(std::string where, std::string what) {
  Problem p{file_, std::move(where), std::move(what)};
  if (std::find(problems_.begin(), problems_.end(), p) == problems_.end())
    problems_.push_back(std::move(p));
}

void Findings::At(const GameObject& object, std::string_view field, std::string what) {
  std::string where = object.Path();
  if (!field.empty()) where += "/" + std::string(field);
  Add(std::move(where), std::move(what));
}

namespace {

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names)
    s += (s.empty() ? "" : ", ") + Quoted(n);
  return s;
}

// The first component of `object` of the named type or a subtype.
Component* FindComponent(const GameObject& object, std::string_view type) {
  const TypeInfo* t = Registry::Get().Find(type);
  if (!t) return nullptr;
  for (const auto& c : object.components())
    if (t->Accepts(c->type())) return c.get();
  return nullptr;
}

bool Is(const Component& c, std::string_view type) {
  const TypeInfo* t = Registry::Get().Find(type);
  return t && t->Accepts(c.type());
}

std::string Printed(const Component& c, std::string_view field) {
  const FieldInfo* f = c.type().FindField(field);
  return f ? f->Print(c) : "";
}

bool Applies(const Component& c, const When& when) {
  if (when.field.empty()) return true;
  std::string value = Printed(c, when.field);
  bool listed = std::find(when.values.begin(), when.values.end(), value) != when.values.end();
  return when.unless ? !listed : listed;
}

bool IsEmpty(const FieldInfo& f, const Component& c) {
  const std::string& t = f.typeName();
  if (t == "object") return !f.Follow(c).object;
  if (t == "component") return !f.Follow(c).component;
  if (t.starts_with("list of")) return f.Print(c) == "[]";
  return f.Print(c) == "none";
}

std::string FieldName(const Component& c, std::string_view field) {
  return c.type().name() + "." + std::string(field);
}

// Copies the templates that content names, once each, to look at their roots as the game
// would make them.
class Shelf {
 public:
  explicit Shelf(World& scratch) : scratch_(scratch) {}

  // The root of the template a template field holds, or null (with `error` when it is named
  // but cannot be had).
  const GameObject* Root(const Component& c, const FieldInfo& field, std::string& error) {
    std::string name = field.Print(c);
    if (name == "none") return nullptr;
    if (auto it = copies_.find(name); it != copies_.end()) return it->second.TryGet();
    auto loaded = scratch_.content().LoadTemplate(name);
    if (!loaded.value) {
      // A live object serves as a template too; the loader has checked that it exists.
      if (GameObject* source = c.world().FindByName(name)) return source;
      error = loaded.error;
      return nullptr;
    }
    ObjectRef copy = scratch_.Copy(loaded.value);
    copies_[name] = copy;
    return copy.TryGet();
  }

 private:
  World& scratch_;
  std::map<std::string, ObjectRef> copies_;
};

// The objects a reference field names: one for an object, component or template field, every
// set entry for a list. Templates are looked at through their roots.
std::vector<const GameObject*> Targets(const Component& c, const FieldInfo& f, Shelf& shelf,
                                       std::string& error) {
  std::vector<const GameObject*> out;
  const std::string& t = f.typeName();
  if (t == "object") {
    if (GameObject* o = f.Follow(c).object) out.push_back(o);
  } else if (t == "component") {
    if (Component* k = f.Follow(c).component) out.push_back(&k->gameObject());
  } else if (t == "template") {
    if (const GameObject* root = shelf.Root(c, f, error)) out.push_back(root);
  }
  return out;
}

// --- animation parameters ---

void CheckParameters(const GameObject& object, std::string_view setter,
                     const std::vector<std::string>& bools,
                     const std::vector<std::string>& triggers, Findings& findings) {
  if (bools.empty() && triggers.empty()) return;
  const Animator* animator = object.GetComponent<Animator>();
  if (!animator) {
    findings.At(object, "",
                std::string(setter) + " sets animation parameters but the object has no Animator");
    return;
  }
  const AnimatorController* controller = animator->controller.get();
  if (!controller) {
    findings.At(object, "Animator.controller",
                "left empty; " + std::string(setter) + " sets its parameters");
    return;
  }
  auto missing = [&](const std::vector<std::string>& names, ParameterKind kind) {
    std::vector<std::string> out;
    for (const auto& n : names) {
      int i = controller->FindParameter(n);
      if (i < 0 || controller->parameters[size_t(i)].kind != kind) out.push_back(n);
    }
    return out;
  };
  std::string name = Quoted(animator->controller.name());
  if (auto m = missing(bools, ParameterKind::Bool); !m.empty())
    findings.At(object, "Animator.controller",
                name + " has no bool " + QuotedList(m) + " that " + std::string(setter) + " sets");
  if (auto m = missing(triggers, ParameterKind::Trigger); !m.empty())
    findings.At(
        object, "Animator.controller",
        name + " has no trigger " + QuotedList(m) + " that " + std::string(setter) + " fires");
}

std::vector<std::string> Strings(const std::vector<std::string_view>& v) {
  return {v.begin(), v.end()};
}

std::vector<std::string> IconTriggers(size_t icons) {
  std::vector<std::string> out;
  for (size_t k = 0; k < icons; ++k)
    out.push_back(anim::BrickIcon(int(k)));
  return out;
}

// --- authored events ---

bool Answers(const GameObject& receiver, std::string_view operation, bool routines) {
  std::string_view op = operation;
  const TypeInfo* only = nullptr;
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

// The parameters the game's components on `object` set, or none when no component there is
// known to drive its animator (then every parameter may be set by someone).
bool IsIconTrigger(std::string_view name) {
  return name.size() > 1 && name[0] == 'b' &&
         std::all_of(name.begin() + 1, name.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::optional<std::set<std::string>> ParametersSet(const GameObject& object,
                                                   const AnimatorController& controller) {
  std::optional<std::set<std::string>> set;
  for (const auto& c : object.components())
    for (const auto& rule : AnimatorRules()) {
      if (!Is(*c, rule.type)) continue;
      if (!set) set.emplace();
      set->insert(rule.bools.begin(), rule.bools.end());
      set->insert(rule.triggers.begin(), rule.triggers.end());
      if (rule.brickIcons)
        for (const auto& p : controller.parameters)
          if (IsIconTrigger(p.name)) set->insert(p.name);
    }
  return set;
}

// The states of each layer that the parameters the owner sets can lead to from the default.
std::vector<std::vector<bool>> ReachableStates(const AnimatorController& controller,
                                               const std::optional<std::set<std::string>>& set) {
  auto holds = [&](const TransitionCondition& c) {
    if (!set) return true;
    const AnimatorParameter& p = controller.parameters[size_t(c.parameter)];
    bool driven = set->count(p.name) > 0;
    if (p.kind == ParameterKind::Trigger) return driven;
    return driven || p.defaultValue == c.expected;
  };
  std::vector<std::vector<bool>> out;
  for (const auto& layer : controller.layers) {
    std::vector<bool> reached(layer.states.size(), false);
    if (!reached.empty()) reached[size_t(layer.defaultState)] = true;
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& t : layer.transitions) {
        if (reached[size_t(t.to)]) continue;
        bool from = t.fromAny ? std::find(reached.begin(), reached.end(), true) != reached.end()
                              : std::any_of(t.from.begin(), t.from.end(),
                                            [&](int s) { return reached[size_t(s)]; });
        if (from && std::all_of(t.conditions.begin(), t.conditions.end(), holds))
          reached[size_t(t.to)] = grew = true;
      }
    }
    out.push_back(std::move(reached));
  }
  return out;
}

void CheckEvents(const GameObject& object, Findings& findings) {
  if (const Animator* animator = object.GetComponent<Animator>()) {
    if (const AnimatorController* controller = animator->controller.get()) {
      // Events of states the owner never leads to are never fired on this object.
      auto reached = ReachableStates(*controller, ParametersSet(object, *controller));
      for (size_t l = 0; l < controller->layers.size(); ++l)
        for (size_t st = 0; st < controller->layers[l].states.size(); ++st) {
          if (!reached[l][st]) continue;
          const AnimatorState& state = controller->layers[l].states[st];
          for (const auto& event : state.clip.events)
            if (!Answers(object, event.operation, true))
              findings.At(object, "Animator.controller",
                          Quoted(animator->controller.name()) + ": the event " +
                              Quoted(event.operation) + " of state " + Quoted(state.name) +
                              " reaches no component of this object");
        }
    }
  }
  for (const auto& c : object.components()) {
    if (auto* button = dynamic_cast<const Button*>(c.get())) {
      if (button->operation.empty()) continue;
      if (!button->target)
        findings.At(object, "Button.target",
                    "left empty; a click calls " + Quoted(button->operation) + " on it");
      else if (!Answers(*button->target, button->operation, false))
        findings.At(object, "Button.operation",
                    Quoted(button->operation) + " is an operation of no component of " +
                        Quoted(button->target->Path()));
    }
    if (auto* feedback = dynamic_cast<const FeedbackPlayer*>(c.get())) {
      if (feedback->completeOperation.empty()) continue;
      if (!feedback->completeTarget)
        findings.At(object, "FeedbackPlayer.completeTarget",
                    "left empty; the end of every play calls " +
                        Quoted(feedback->completeOperation) + " on it");
      else if (!Answers(*feedback->completeTarget, feedback->completeOperation, true))
        findings.At(object, "FeedbackPlayer.completeOperation",
                    Quoted(feedback->completeOperation) + " reaches no component of " +
                        Quoted(feedback->completeTarget->Path()));
    }
  }
}

// --- the chop ---

// A builder stands at a tower with "chop" set and "walk" and "idle" clear; at home it has "idle"
// set, and "chop" may still be set from its last tower. A transition into a state whose clip
// strikes must therefore want all three, or the builder swings at home and its blow lands on
// the tower it left.
void CheckChopTransitions(const GameObject& object, Findings& findings) {
  if (!FindComponent(object, "AIManager") && !FindComponent(object, "AIYedek")) return;
  const Animator* animator = object.GetComponent<Animator>();
  const AnimatorController* controller = animator ? animator->controller.get() : nullptr;
  if (!controller) return;
  struct Wanted {
    std::string_view name;
    bool value;
  };
  const Wanted standing[] = {{anim::kChop, true}, {anim::kWalk, false}, {anim::kIdle, false}};
  for (const AnimatorLayer& layer : controller->layers)
    for (const AnimatorTransition& t : layer.transitions) {
      const AnimatorState& to = layer.states[size_t(t.to)];
      bool strikes = std::any_of(to.clip.events.begin(), to.clip.events.end(),
                                 [](const ClipEvent& e) { return e.operation == "ChopTower"; });
      if (!strikes) continue;
      std::vector<std::string> missing;
      for (const Wanted& w : standing) {
        bool required = std::any_of(t.conditions.begin(), t.conditions.end(), [&](auto& c) {
          return controller->parameters[size_t(c.parameter)].name == w.name &&
                 c.expected == w.value;
        });
        if (!required) missing.push_back((w.value ? "" : "!") + std::string(w.name));
      }
      if (missing.empty()) continue;
      std::string from = t.fromAny ? "any state" : "";
      for (int f : t.from)
        from += (from.empty() ? "" : ", ") + Quoted(layer.states[size_t(f)].name);
      findings.At(object, "Animator.controller",
                  Quoted(animator->controller.name()) + ": the transition from " + from + " to " +
                      Quoted(to.name) + ", whose clip strikes, does not require " +
                      QuotedList(missing) +
                      "; a builder could swing away from any tower and strike the one it left");
    }
}

// --- tags ---

void CheckTags(const GameObject& object, Findings& findings) {
  const std::string& tag = object.tag();
  if ((tag == tags::kBlue || tag == tags::kGreen) && !SoldierOf(object))
    findings.At(object, "",
                "tagged " + Quoted(tag) +
                    " but carries no CornermanManager; the enemy soldiers' search reads one from "
                    "every object with that tag");
  if (tag == tags::kBlueDiamond || tag == tags::kGreenDiamond) {
    if (!FindComponent(object, "Nexus"))
      findings.At(object, "",
                  "tagged " + Quoted(tag) + " but carries no Nexus; enemy weapons take its life");
    if (!FindComponent(object, "Collider"))
      findings.At(object, "",
                  "tagged " + Quoted(tag) + " but has no collider for enemy weapons to touch");
  }
}

std::string_view SoldierTag(std::string_view team) {
  if (team == "Player") return tags::kBlue;
  if (team == "Green") return tags::kGreen;
  return {};
}

std::string_view BaseTag(std::string_view team) {
  if (team == "Player") return tags::kBlueDiamond;
  if (team == "Green") return tags::kGreenDiamond;
  return {};
}

std::string_view EnemyTeam(std::string_view team) {
  if (team == "Player") return "Green";
  if (team == "Green") return "Player";
  return {};
}

// --- builders ---

struct TowerEntry {
  const GameObject* object = nullptr;
  const Tower* tower = nullptr;
};

// Entry i of a list of scene objects that should carry a Tower; problems on the way.
std::vector<TowerEntry> TowerEntries(const Component& owner, std::string_view field,
                                     const std::vector<ObjectRef>& list, Findings& findings) {
  std::vector<TowerEntry> out;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string at = FieldName(owner, field) + "[" + std::to_string(i) + "]";
    GameObject* o = list[i].TryGet();
    if (!o) {
      findings.At(owner.gameObject(), at, "left empty");
      out.push_back({});
      continue;
    }
    const Tower* tower = o->GetComponent<Tower>();
    if (!tower) findings.At(owner.gameObject(), at, Quoted(o->Path()) + " carries no Tower");
    out.push_back({o, tower});
  }
  return out;
}

void CheckTowerLists(const Component& owner, const std::vector<ObjectRef>& walkTo,
                     const std::vector<ObjectRef>& towers, Findings& findings) {
  const GameObject& self = owner.gameObject();
  if (walkTo.size() != towers.size())
    findings.At(self, FieldName(owner, "collectibleTowers"),
                "holds " + std::to_string(walkTo.size()) + " walk-to points but " +
                    FieldName(owner, "collectibleTowersTransform") + " holds " +
                    std::to_string(towers.size()) +
                    " towers; entry i of one belongs to entry i "
                    "of the other");
  auto spots = TowerEntries(owner, "collectibleTowers", walkTo, findings);
  auto listed = TowerEntries(owner, "collectibleTowersTransform", towers, findings);
  for (size_t i = 0; i < std::min(spots.size(), listed.size()); ++i) {
    if (!spots[i].tower || !listed[i].tower || spots[i].tower->ID == listed[i].tower->ID) continue;
    findings.At(self, FieldName(owner, "collectibleTowers") + "[" + std::to_string(i) + "]",
                "has ID " + std::to_string(spots[i].tower->ID) + " but its tower " +
                    Quoted(listed[i].object->Path()) + " has ID " +
                    std::to_string(listed[i].tower->ID));
  }
  std::map<int, size_t> seen;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (!listed[i].tower) continue;
    auto [it, fresh] = seen.emplace(listed[i].tower->ID, i);
    if (!fresh)
      findings.At(self,
                  FieldName(owner, "collectibleTowersTransform") + "[" + std::to_string(i) + "]",
                  "repeats the ID " + std::to_string(listed[i].tower->ID) + " of entry " +
                      std::to_string(it->second) + "; builders remember towers by ID");
  }
  // The player's builder finds its tower by tag; the others pick from the list.
  bool byTag = Printed(owner, "midMan") == "Player" && Is(owner, "AIManager");
  for (const auto& entry : listed) {
    if (!entry.tower) continue;
    if (byTag && entry.object->tag() != tags::kMyTower)
      findings.At(*entry.object, "",
                  "a collectible tower tagged " + Quoted(entry.object->tag()) +
                      " instead of \"myTower\"; the player's builder finds towers by that tag");
    const auto& bricks = entry.tower->bricks;
    if (bricks.empty())
      findings.At(*entry.object, "Tower.bricks", "empty; every strike takes bricks off it");
    for (size_t k = 0; k < bricks.size(); ++k)
      if (!bricks[k])
        findings.At(*entry.object, "Tower.bricks[" + std::to_string(k) + "]", "left empty");
  }
}

// The `towers` and `towerPos` nodes of a builder: child k of one belongs to child k of the
// other, and regrowth brings back only towers that are children of `towers`.
void CheckTowerNodes(const AIManager& b, Findings& findings) {
  const GameObject* towers = b.towers.TryGet();
  const GameObject* spots = b.towerPos.TryGet();
  if (!towers || !spots) return;
  const GameObject& self = b.gameObject();
  int n = towers->node().childCount(), m = spots->node().childCount();
  if (n != m)
    findings.At(self, "AIManager.towerPos",
                Quoted(spots->Path()) + " has " + std::to_string(m) + " children but " +
                    Quoted(towers->Path()) + " (towers) has " + std::to_string(n) +
                    "; child k of one belongs to child k of the other");
  for (int k = 0; k < std::min(n, m); ++k) {
    const GameObject* tower = towers->node().GetChild(k);
    const GameObject* spot = spots->node().GetChild(k);
    const Tower* t = tower->GetComponent<Tower>();
    const Tower* s = spot->GetComponent<Tower>();
    if (!t) findings.At(*tower, "", "a child of a builder's towers carries no Tower");
    if (!s) findings.At(*spot, "", "a child of a builder's towerPos carries no Tower");
    if (t && s && t->ID != s->ID)
      findings.At(*spot, "Tower.ID",
                  "is " + std::to_string(s->ID) + " but its tower " + Quoted(tower->Path()) +
                      " has ID " + std::to_string(t->ID));
  }
  for (size_t i = 0; i < b.collectibleTowersTransform.size(); ++i) {
    const GameObject* t = b.collectibleTowersTransform[i].TryGet();
    if (t && t->node().parent() != towers)
      findings.At(self, "AIManager.collectibleTowersTransform[" + std::to_string(i) + "]",
                  Quoted(t->Path()) + " is not a child of " + Quoted(towers->Path()) +
                      "; regrowth would never bring it back");
  }
}

void CheckBrickGroups(const Component& owner, const std::vector<ObjectRef>& groups,
                      Findings& findings) {
  const GameObject& self = owner.gameObject();
  if (groups.size() < kFullLoad)
    findings.At(self, FieldName(owner, "collectedBricksBehind"),
                "holds " + std::to_string(groups.size()) + " brick groups; a full load needs " +
                    std::to_string(kFullLoad));
  for (size_t i = 0; i < groups.size(); ++i) {
    std::string at = FieldName(owner, "collectedBricksBehind") + "[" + std::to_string(i) + "]";
    const GameObject* g = groups[i].TryGet();
    if (!g)
      findings.At(self, at, "left empty");
    else if (g->activeSelf())
      findings.At(self, at,
                  Quoted(g->Path()) + " is switched on at the start; the back starts empty");
  }
}

// The icons of the carried-brick display: each with a canvas group and a BrickImage.
void CheckIcons(const Component& owner, const std::vector<NodeRef>& icons, Findings& findings) {
  const GameObject& self = owner.gameObject();
  if (icons.empty())
    findings.At(self, FieldName(owner, "bricks"), "empty; every strike lights icons");
  for (size_t k = 0; k < icons.size(); ++k) {
    std::string at = FieldName(owner, "bricks") + "[" + std::to_string(k) + "]";
    const GameObject* icon = icons[k].TryGet();
    if (!icon) {
      findings.At(self, at, "left empty");
      continue;
    }
    if (!FindComponent(*icon, "CanvasGroup"))
      findings.At(self, at, Quoted(icon->Path()) + " has no CanvasGroup; a strike fades it in");
    if (!icon->GetComponent<BrickImage>())
      findings.At(self, at,
                  Quoted(icon->Path()) + " has no BrickImage; every third brick shows its label");
  }
}

void CheckBuilder(const AIManager& b, Findings& findings) {
  CheckTowerLists(b, b.collectibleTowers, b.collectibleTowersTransform, findings);
  CheckTowerNodes(b, findings);
  CheckBrickGroups(b, b.collectedBricksBehind, findings);
  CheckIcons(b, b.bricks, findings);
  const GameObject& self = b.gameObject();
  // A strike picks child k of the icon holder and the entry k of `bricks` together.
  if (const GameObject* parent = b.bircksParent.TryGet()) {
    int n = parent->node().childCount();
    if (size_t(n) != b.bricks.size())
      findings.At(self, "AIManager.bricks",
                  "holds " + std::to_string(b.bricks.size()) + " icons but " +
                      Quoted(parent->Path()) + " (bircksParent) has " + std::to_string(n) +
                      " children; a strike lights child k and entry k together");
    for (int k = 0; k < n && size_t(k) < b.bricks.size(); ++k) {
      const GameObject* icon = b.bricks[size_t(k)].TryGet();
      if (icon && icon != parent->node().GetChild(k))
        findings.At(self, "AIManager.bricks[" + std::to_string(k) + "]",
                    Quoted(icon->Path()) + " is not child " + std::to_string(k) + " of " +
                        Quoted(parent->Path()));
    }
    CheckParameters(self, "AIManager", {}, IconTriggers(size_t(n)), findings);
  }
  if (b.isPlayer()) {
    // Falling off the map switches off the ground's mesh colliders.
    if (b.grounds.empty())
      findings.At(self, "AIManager.grounds", "empty; the player's builder falls through them");
    for (size_t i = 0; i < b.grounds.size(); ++i) {
      std::string at = "AIManager.grounds[" + std::to_string(i) + "]";
      const GameObject* ground = b.grounds[i].TryGet();
      if (!ground)
        findings.At(self, at, "left empty");
      else if (!ground->GetComponent<MeshCollider>())
        findings.At(self, at, Quoted(ground->Path()) + " has no MeshCollider to switch off");
    }
    if (!self.GetComponentInChildren<CapsuleCollider>(true))
      findings.At(self, "",
                  "the player's builder needs a CapsuleCollider on itself or a child; a stumble "
                  "switches it off");
  }
  for (std::string_view needed : {"RigidBody", "NavAgent", "JoystickMotor"})
    if (!FindComponent(self, needed))
      findings.At(self, "",
                  "a builder needs a " + std::string(needed) + " on its own object; " +
                      "its creation step and its walks use it");
  // Teams: the base it defends, the base its soldiers march on, the tag of its soldiers.
  std::string team = Printed(b, "midMan");
  if (const GameObject* base = b.myNexus ? &b.myNexus->gameObject() : nullptr;
      base && !BaseTag(team).empty() && base->tag() != BaseTag(team))
    findings.At(self, "AIManager.myNexus",
                Quoted(base->Path()) + " is tagged " + Quoted(base->tag()) + "; the " + team +
                    " builder's base is tagged " + Quoted(BaseTag(team)));
  if (const GameObject* enemy = b.enemyBase.TryGet();
      enemy && !BaseTag(EnemyTeam(team)).empty() && enemy->tag() != BaseTag(EnemyTeam(team)))
    findings.At(self, "AIManager.enemyBase",
                Quoted(enemy->Path()) + " is tagged " + Quoted(enemy->tag()) +
                    "; the soldiers' weapons hurt only a base tagged " +
                    Quoted(BaseTag(EnemyTeam(team))));
  if (const Kale* castle = b.kale.TryGet();
      castle && castle->aIManager && castle->aIManager.TryGet() != &b)
    findings.At(self, "AIManager.kale",
                Quoted(castle->gameObject().Path()) +
                    " names another builder in its aIManager; builder and castle name each "
                    "other");
}

void CheckSpareBuilder(const AIYedek& b, Findings& findings) {
  CheckTowerLists(b, b.collectibleTowers, b.collectibleTowersTransform, findings);
  CheckBrickGroups(b, b.collectedBricksBehind, findings);
  CheckIcons(b, b.bricks, findings);
  CheckParameters(b.gameObject(), "AIYedek", {}, IconTriggers(b.bricks.size()), findings);
  if (!FindComponent(b.gameObject(), "NavAgent"))
    findings.At(b.gameObject(), "", "a spare builder needs a NavAgent on its own object");
}

// --- castle ---

void CheckCastle(const Kale& k, Findings& findings) {
  const GameObject& self = k.gameObject();
  for (int piece = 1; piece <= Kale::kPieces; ++piece) {
    const GameObject* node = k.Piece(piece).TryGet();
    if (!node) continue;
    if (!node->activeSelf())
      findings.At(*node, "", "a castle piece switched off at the start; its bricks never show");
    for (const GameObject* brick : node->node().children()) {
      if (brick->activeSelf())
        findings.At(*brick, "",
                    "a castle brick switched on at the start; the castle starts as an empty "
                    "frame");
      if (!brick->GetComponent<RigidBody>())
        findings.At(*brick, "", "a castle brick without a RigidBody; enemy blows knock it off");
    }
  }
  if (const AIManager* b = k.aIManager.TryGet(); b && b->kale && b->kale.TryGet() != &k)
    findings.At(self, "Kale.aIManager",
                Quoted(b->gameObject().Path()) +
                    " builds another castle (its kale); builder and castle name each other");
}

// --- soldiers, weapons, rockets ---

void CheckSoldier(const CornermanManager& s, Findings& findings) {
  const GameObject& self = s.gameObject();
  std::string team = Printed(s, "cornerman");
  std::string_view tag = SoldierTag(team);
  if (!tag.empty() && self.tag() != tag)
    findings.At(self, "",
                "a " + team + " soldier tagged " + Quoted(self.tag()) + "; the enemy finds it by " +
                    Quoted(tag));
}

void CheckWeapon(const Weapon& w, Findings& findings) {
  const CornermanManager* soldier = w.cornerman.TryGet();
  if (w.ranged || !soldier) return;
  std::string team = Printed(*soldier, "cornerman");
  std::string bearer = Printed(w, "midMan");
  if (!SoldierTag(team).empty() && team != bearer)
    findings.At(w.gameObject(), "Weapon.midMan",
                "is " + bearer + " but its soldier is a " + team +
                    " soldier; its blows would never hurt the enemy base");
}

void CheckLauncher(const Rocket& r, Shelf& shelf, Findings& findings) {
  const FieldInfo* prefab = r.type().FindField("rocketPrefab");
  std::string error;
  const GameObject* root = prefab ? shelf.Root(r, *prefab, error) : nullptr;
  if (!root) return;
  const Weapon* w = root->GetComponent<Weapon>();
  if (!w) return;
  if (!w->ranged)
    findings.At(r.gameObject(), "Rocket.rocketPrefab",
                "the rocket's Weapon is not ranged; it would strike bases as a blade does");
  if (const CornermanManager* soldier = r.cornerman.TryGet()) {
    std::string team = Printed(*soldier, "cornerman");
    std::string bearer = Printed(*w, "midMan");
    if (!SoldierTag(team).empty() && team != bearer)
      findings.At(r.gameObject(), "Rocket.rocketPrefab",
                  "the rocket's Weapon.midMan is " + bearer + " but it is fired by a " + team +
                      " soldier; it would never hurt the enemy base");
  }
}

// --- match flow ---

void CheckMatch(const MyGameManager& m, Findings& findings) {
  const GameObject& self = m.gameObject();
  if (const GameObject* hp = m.HPTower.TryGet(); hp && hp->activeSelf())
    findings.At(self, "MyGameManager.HPTower",
                Quoted(hp->Path()) + " is switched on at load; the match shows it at 30 s");
  auto entries = [&](std::string_view field, const std::vector<ObjectRef>& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (!list[i])
        findings.At(self, "MyGameManager." + std::string(field) + "[" + std::to_string(i) + "]",
                    "left empty; the start of the match switches every entry");
  };
  entries("closedObjects", m.closedObjects);
  entries("toCloseObjects", m.toCloseObjects);
}

void CheckLoader(const GameManager& g, Findings& findings) {
  const GameObject& self = g.gameObject();
  if (const Text* banner = g.endText.TryGet(); banner && banner->gameObject().activeSelf())
    findings.At(self, "GameManager.endText",
                Quoted(banner->gameObject().Path()) +
                    " is switched on at the start; the end sequences show it");
  auto entries = [&](std::string_view field, const std::vector<ObjectRef>& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (!list[i])
        findings.At(self, "GameManager." + std::string(field) + "[" + std::to_string(i) + "]",
                    "left empty; the start of the match switches every entry");
  };
  entries("closedObjects", g.closedObjects);
  entries("toCloseObjects", g.toCloseObjects);
}

// --- the tables ---

void CheckTables(const Component& c, bool placed, Shelf& shelf, Findings& findings) {
  const GameObject& self = c.gameObject();
  for (const auto& rule : ReferenceRules()) {
    if (!Is(c, rule.type) || (rule.scope == kPlaced && !placed) || !Applies(c, rule.when)) continue;
    const FieldInfo* f = c.type().FindField(rule.field);
    if (f && IsEmpty(*f, c))
      findings.At(self, FieldName(c, rule.field), "left empty; " + std::string(rule.use));
  }
  for (const auto& rule : TargetRules()) {
    if (!Is(c, rule.type) || (rule.scope == kPlaced && !placed) || !Applies(c, rule.when)) continue;
    const FieldInfo* f = c.type().FindField(rule.field);
    if (!f) continue;
    std::string error;
    std::vector<const GameObject*> targets = Targets(c, *f, shelf, error);
    if (!error.empty()) findings.At(self, FieldName(c, rule.field), error);
    for (const GameObject* target : targets) {
      std::string what = f->typeName() == "template"
                             ? "the template " + Quoted(f->Print(c)) + " has no "
                             : Quoted(target->Path()) + " has no ";
      for (std::string_view needed : rule.components)
        if (!FindComponent(*target, needed))
          findings.At(self, FieldName(c, rule.field),
                      what + std::string(needed) + "; " + std::string(rule.use));
      if (rule.triggers.empty()) continue;
      if (const Animator* a = target->GetComponent<Animator>()) {
        const AnimatorController* controller = a->controller.get();
        std::vector<std::string> missing;
        for (std::string_view t : rule.triggers) {
          int i = controller ? controller->FindParameter(t) : -1;
          if (i < 0 || controller->parameters[size_t(i)].kind != ParameterKind::Trigger)
            missing.emplace_back(t);
        }
        if (!missing.empty())
          findings.At(self, FieldName(c, rule.field),
                      Quoted(target->Path()) + "'s animation controller has no trigger " +
                          QuotedList(missing) + "; " + std::string(rule.use));
      }
    }
  }
  for (const auto& rule : ValueRules()) {
    if (!Is(c, rule.type) || (rule.scope == kPlaced && !placed)) continue;
    std::string value = Printed(c, rule.field);
    if (std::find(rule.allowed.begin(), rule.allowed.end(), value) == rule.allowed.end()) {
      std::vector<std::string> allowed = Strings(rule.allowed);
      findings.At(self, FieldName(c, rule.field),
                  "is " + value + ", not " + QuotedList(allowed) + "; " + std::string(rule.why));
    }
  }
  for (const auto& rule : AnimatorRules())
    if (Is(c, rule.type) && (rule.scope == kTemplate || placed))
      CheckParameters(self, rule.type, Strings(rule.bools), Strings(rule.triggers), findings);
}

// Objects switched on by the start of the match, though off at load.
std::set<const GameObject*> StartsLater(const World& world) {
  std::set<const GameObject*> out;
  for (const auto& o : world.objects()) {
    for (const auto& c : o->components()) {
      const std::vector<ObjectRef>* list = nullptr;
      if (auto* m = dynamic_cast<const MyGameManager*>(c.get())) list = &m->closedObjects;
      if (auto* g = dynamic_cast<const GameManager*>(c.get())) list = &g->closedObjects;
      if (list)
        for (const ObjectRef& r : *list)
          if (const GameObject* x = r.TryGet()) out.insert(x);
    }
  }
  return out;
}

struct Walk {
  Shelf shelf;
  std::set<const GameObject*> startsLater;
  Findings& findings;
};

// `live`: the object runs in the game as it stands (placed, and on at load or at the start);
// anything else is a template or a stored record and answers only for what it sets itself.
void CheckObject(const GameObject& o, bool live, Walk& walk) {
  Findings& findings = walk.findings;
  CheckTags(o, findings);
  CheckEvents(o, findings);
  CheckChopTransitions(o, findings);
  for (const auto& owned : o.components()) {
    const Component& c = *owned;
    CheckTables(c, live, walk.shelf, findings);
    // What a soldier's template sets itself.
    if (auto* s = dynamic_cast<const CornermanManager*>(&c)) CheckSoldier(*s, findings);
    if (auto* w = dynamic_cast<const Weapon*>(&c)) CheckWeapon(*w, findings);
    if (auto* r = dynamic_cast<const Rocket*>(&c)) CheckLauncher(*r, walk.shelf, findings);
    if (!live) continue;
    if (auto* b = dynamic_cast<const AIManager*>(&c)) CheckBuilder(*b, findings);
    if (auto* b = dynamic_cast<const AIYedek*>(&c)) CheckSpareBuilder(*b, findings);
    if (auto* k = dynamic_cast<const Kale*>(&c)) CheckCastle(*k, findings);
    if (auto* m = dynamic_cast<const MyGameManager*>(&c)) CheckMatch(*m, findings);
    if (auto* g = dynamic_cast<const GameManager*>(&c)) CheckLoader(*g, findings);
  }
  for (const GameObject* child : o.node().children())
    CheckObject(*child, live && (child->activeSelf() || walk.startsLater.count(child) > 0), walk);
}

// The soldier templates a builder makes its soldiers from carry its team's tag.
void CheckSoldierTemplates(const GameObject& o, Shelf& shelf, Findings& findings) {
  for (const auto& owned : o.components()) {
    auto* b = dynamic_cast<const AIManager*>(owned.get());
    if (!b) continue;
    std::string team = Printed(*b, "midMan");
    std::string_view tag = SoldierTag(team);
    const FieldInfo* f = b->type().FindField("meleeCreep");
    std::string error;
    const GameObject* root = f && !tag.empty() ? shelf.Root(*b, *f, error) : nullptr;
    if (root && root->tag() != tag)
      findings.At(o, "AIManager.meleeCreep",
                  "the template " + Quoted(f->Print(*b)) + " is tagged " + Quoted(root->tag()) +
                      "; the " + team + " builder's soldiers are found by " + Quoted(tag));
  }
  for (const GameObject* child : o.node().children())
    CheckSoldierTemplates(*child, shelf, findings);
}

}  // namespace

void CheckHierarchy(const GameObject& root, bool placed, World& scratch, Findings& findings) {
  Walk walk{Shelf(scratch), StartsLater(root.world()), findings};
  bool live = placed && (root.activeSelf() || walk.startsLater.count(&root) > 0);
  CheckObject(root, live, walk);
  if (placed) CheckSoldierTemplates(root, walk.shelf, findings);
}

namespace {

// The app scene's life bars start at the fills the level sets; each must be its base's life over
// its cap, or the bar shows a wrong life until the base is first hit.
void CheckLifeBars(const GameObject& root, Findings& findings) {
  const Level* level = root.GetComponent<Level>();
  const MyGameManager* m = level ? level->manager.TryGet() : nullptr;
  if (!m) return;
  struct Bar {
    std::string_view field;
    float fill;
    const AIManager* builder;
    std::string_view team;
  };
  const Bar bars[] = {{"playerFill", level->playerFill, m->blueAIManager.TryGet(), "blue"},
                      {"greenFill", level->greenFill, m->greenAIManager.TryGet(), "green"}};
  for (const Bar& bar : bars) {
    const Nexus* base = bar.builder ? bar.builder->myNexus.TryGet() : nullptr;
    if (!base || base->baseLife <= 0) continue;
    float shown = base->life / base->baseLife;
    if (std::abs(bar.fill - shown) <= 1e-3f) continue;
    auto number = [](float v) {
      std::ostringstream out;
      out << v;
      return out.str();
    };
    findings.At(root, "Level." + std::string(bar.field),
                "is " + number(bar.fill) + " but the " + std::string(bar.team) + " base " +
                    Quoted(base->gameObject().Path()) + " starts at " + number(base->life) +
                    " of " + number(base->baseLife) + " (" + number(shown) +
                    "); its life bar would show a wrong life until the first hit");
  }
}

}  // namespace

void CheckLevelRoot(const GameObject& root, Findings& findings) {
  if (!root.GetComponent<Level>())
    findings.At(root, "", "a level's root needs a Level; the loader finds the match through it");
  int matches = 0;
  std::vector<const GameObject*> stack{&root};
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    if (o->GetComponent<MyGameManager>()) ++matches;
    for (const GameObject* c : o->node().children())
      stack.push_back(c);
  }
  if (matches != 1)
    findings.At(root, "",
                "holds " + std::to_string(matches) + " MyGameManager; a level has exactly one");
  CheckLifeBars(root, findings);
}

namespace {

bool IsInside(const GameObject& o, const GameObject* root) {
  for (const GameObject* p = &o; p; p = p->node().parent())
    if (p == root) return true;
  return false;
}

}  // namespace

void CheckScene(World& world, const GameObject* levelCopy, Findings& findings) {
  int loaders = 0, panels = 0;
  for (const auto& o : world.objects()) {
    if (o->GetComponent<GameManager>() && !IsInside(*o, levelCopy)) ++loaders;
    if (o->GetComponent<tester>()) ++panels;
  }
  if (loaders != 1)
    findings.Add("", "the app scene holds " + std::to_string(loaders) +
                         " GameManager; it needs exactly one");
  if (panels == 0)
    findings.Add("",
                 "neither the app scene nor its level holds a tester; the match clock lives there");
}

}  // namespace kale::check
