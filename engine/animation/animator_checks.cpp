/*
 * Compares an Animator's controller with the components on its object, in both directions. Going
 * from components to controller, the parameters a component type declares through animatorUse()
 * must exist there with the right kind. Going from controller to components, the clip events of
 * states those parameters can lead to must be answered on the object. Findings go to the
 * Validation passed in, except in MissingTriggers, which returns names for its caller to report.
 */
#include "engine/animation/animator_checks.h"

#include <algorithm>
#include <optional>
#include <set>

#include "engine/animation/animator.h"
#include "engine/registry.h"
#include "engine/validation.h"

namespace kale {

// A missing Animator or controller ends the check, since the later steps read them. After that
// there is at most one report for bools and one for triggers, each listing all the names at fault.
void CheckAnimatorParameters(const GameObject& object, std::string_view setter,
                             const std::vector<std::string>& bools,
                             const std::vector<std::string>& triggers, Validation& v) {
  if (bools.empty() && triggers.empty()) return;
  const Animator* animator = object.GetComponent<Animator>();
  if (!animator) {
    v.At(object, "",
         std::string(setter) + " sets animation parameters but the object has no Animator");
    return;
  }
  const AnimatorController* controller = animator->controller.get();
  if (!controller) {
    v.At(object, "Animator.controller",
         "left empty; " + std::string(setter) + " sets its parameters");
    return;
  }
  auto missing = [&](const std::vector<std::string>& names, ParameterKind kind) {
    std::vector<std::string> out;
    for (const auto& n : names) {
      int i = controller->FindParameter(n);
      // A parameter of the other kind counts as missing: a trigger named among the bools is
      // reported as "no bool".
      if (i < 0 || controller->parameters[size_t(i)].kind != kind) out.push_back(n);
    }
    return out;
  };
  std::string name = Quoted(animator->controller.name());
  if (auto m = missing(bools, ParameterKind::Bool); !m.empty())
    v.At(object, "Animator.controller",
         name + " has no bool " + QuotedList(m) + " that " + std::string(setter) + " sets");
  if (auto m = missing(triggers, ParameterKind::Trigger); !m.empty())
    v.At(object, "Animator.controller",
         name + " has no trigger " + QuotedList(m) + " that " + std::string(setter) + " fires");
}

std::vector<std::string> MissingTriggers(const GameObject& target,
                                         const std::vector<std::string>& triggers) {
  std::vector<std::string> missing;
  const Animator* a = target.GetComponent<Animator>();
  if (!a) return missing;
  const AnimatorController* controller = a->controller.get();
  for (const std::string& t : triggers) {
    // Without a controller every name gets -1 and is listed as missing; the test for -1 comes
    // first, so the null pointer is not read.
    int i = controller ? controller->FindParameter(t) : -1;
    if (i < 0 || controller->parameters[size_t(i)].kind != ParameterKind::Trigger)
      missing.push_back(t);
  }
  return missing;
}

void CheckDrivenParameters(const Component& c, Validation& v) {
  // Walks up the base types, so that a component is also checked for what its base declares.
  // Reports carry the name of the component's own type. Uses declared for placement count only
  // when the validation is of a placed object.
  for (const TypeInfo* t = &c.type(); t; t = t->base()) {
    const std::optional<AnimatorUse>& use = t->animatorUse();
    if (!use || (use->by == SetBy::Placement && !v.placed())) continue;
    CheckAnimatorParameters(c.gameObject(), c.type().name(), use->bools, use->triggers, v);
  }
}

namespace {

// True for the prefix followed by digits alone: with "v", the names "v1" and "v12" match, but "v"
// and "v1a" do not. An empty prefix matches nothing, or any name made of digits would pass.
bool IsNumbered(std::string_view name, std::string_view prefix) {
  return !prefix.empty() && name.size() > prefix.size() && name.starts_with(prefix) &&
         std::all_of(name.begin() + long(prefix.size()), name.end(),
                     [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The parameters the components on `object` set, or none when no component there is known to
// drive its animator (then every parameter may be set by someone).
std::optional<std::set<std::string>> ParametersSet(const GameObject& object,
                                                   const AnimatorController& controller) {
  std::optional<std::set<std::string>> set;
  for (const auto& c : object.components())
    for (const TypeInfo* t = &c->type(); t; t = t->base()) {
      const std::optional<AnimatorUse>& use = t->animatorUse();
      if (!use) continue;
      // Created at the first declared use, even one that lists nothing. An empty set means that no
      // parameter is driven, while no set at all means that nothing is known.
      if (!set) set.emplace();
      set->insert(use->bools.begin(), use->bools.end());
      set->insert(use->triggers.begin(), use->triggers.end());
      for (const auto& p : controller.parameters)
        if (IsNumbered(p.name, use->numbered)) set->insert(p.name);
    }
  return set;
}

// The states of each layer that the parameters the owner sets can lead to from the default.
std::vector<std::vector<bool>> ReachableStates(const AnimatorController& controller,
                                               const std::optional<std::set<std::string>>& set) {
  // Whether a condition can come true. A driven bool may take either value, one that nobody sets
  // keeps its default, and a trigger that nobody sets never fires. So with "walk" undriven and
  // false by default, "!walk" holds and "walk" does not.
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
    // Sweeps until a pass adds nothing, because a transition may be listed before the one that
    // reaches its source. With 1 to 2 listed before 0 to 1, the first pass reaches 1, the second
    // 2, and the third ends the loop. Conditions are judged one by one and exit times ignored, so
    // a state may count as reachable without being so in play, but not the reverse.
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

}  // namespace

void CheckAnimatorEvents(const Animator& animator, Validation& v) {
  const AnimatorController* controller = animator.controller.get();
  if (!controller) return;
  const GameObject& object = animator.gameObject();
  // Events of states the owner never leads to are never fired on this object.
  auto reached = ReachableStates(*controller, ParametersSet(object, *controller));
  for (size_t l = 0; l < controller->layers.size(); ++l)
    for (size_t st = 0; st < controller->layers[l].states.size(); ++st) {
      // `reached` is indexed by layer and state in the controller's own order.
      if (!reached[l][st]) continue;
      const AnimatorState& state = controller->layers[l].states[st];
      for (const auto& event : state.clip.events)
        if (!AnswersCall(object, event.operation, true))
          v.At(object, "Animator.controller",
               Quoted(animator.controller.name()) + ": the event " + Quoted(event.operation) +
                   " of state " + Quoted(state.name) + " reaches no component of this object");
    }
}

}  // namespace kale
