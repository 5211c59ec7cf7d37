// What content must hold for the components that drive an Animator: the parameters they set,
// and authored events that reach a component. The content checker runs these through the
// registry (the Animator's validation, and a rule on every component).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kale {

class Component;
class GameObject;
class Validation;
class Animator;

// `setter` sets the bools and fires the triggers on the Animator of `object`: each must be a
// parameter of that kind of its controller.
void CheckAnimatorParameters(const GameObject& object, std::string_view setter,
                             const std::vector<std::string>& bools,
                             const std::vector<std::string>& triggers, Validation& v);
// The names among `triggers` that the Animator of `target` has no trigger for; none when the
// target has no Animator (what it carries is a rule of its own).
std::vector<std::string> MissingTriggers(const GameObject& target,
                                         const std::vector<std::string>& triggers);
// The parameters the component's registered animatorUse() sets on its own object's Animator.
void CheckDrivenParameters(const Component& c, Validation& v);
// The events of states that the components of its object can lead to reach a component there.
void CheckAnimatorEvents(const Animator& animator, Validation& v);

}  // namespace kale
