// A button calls one operation, by name, on its target: on every component of the target object
// that registers that operation. It is clicked by a press on it (see UIWorld) or by name
// (`call #PlayButton/Button.Click`). A button that is switched off, on an inactive object, not
// interactable or under a non-interactable canvas group ignores clicks of both kinds.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/handle.h"

namespace kale {

class Validation;

class Button : public Component {
 public:
  ObjectRef target;
  std::string operation;
  bool interactable = true;

  // Calls `operation` on the target; a none target is a missing reference.
  void Click();
  bool IsInteractable() const;

  void OnEnable() override;
  void OnDisable() override;
};

// A button's operation reaches a component of its target.
void CheckButton(const Button& b, Validation& v);

}  // namespace kale
