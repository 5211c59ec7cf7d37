/*
 * A click is checked against the button and the canvas groups above it, then passed by operation
 * name to the target's components through their registered types. Enabling adds the button to
 * UIWorld and disabling removes it, while CheckButton reports a missing target or an unanswered
 * operation.
 */
#include "engine/ui/button.h"

#include <vector>

#include "engine/log.h"
#include "engine/registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_world.h"
#include "engine/validation.h"
#include "engine/world.h"

namespace kale {

bool Button::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  // The walk starts at the button's own object, so a group there counts too. A disabled group
  // blocks nothing; one enabled non-interactable group at any height is enough.
  for (const GameObject* o = &gameObject(); o; o = o->node().parent()) {
    const auto* group = o->GetComponent<CanvasGroup>();
    if (group && group->enabled() && !group->interactable) return false;
  }
  return true;
}

void Button::Click() {
  if (!IsInteractable()) return;
  GameObject& receiver = target.Get();
  // The operation may add components to the receiver; the ones it had when clicked answer.
  std::vector<Component*> components;
  for (const auto& c : receiver.components())
    components.push_back(c.get());
  bool answered = false;
  for (Component* c : components) {
    if (!c->type().FindOperation(operation)) continue;
    answered = true;
    c->CallOperation(operation);
  }
  if (!answered)
    LogError("button \"", gameObject().Path(), "\": \"", receiver.Path(), "\" has no operation \"",
             operation, "\"");
}

void Button::OnEnable() {
  world().GetService<UIWorld>().Add(*this);
}

void Button::OnDisable() {
  // Unlike OnEnable, this copes with a world that has no UIWorld.
  if (auto* ui = world().FindService<UIWorld>()) ui->Remove(*this);
}

void CheckButton(const Button& b, Validation& v) {
  // A button with no operation passes, even without a target.
  if (b.operation.empty()) return;
  if (!b.target)
    v.At(b.gameObject(), "Button.target",
         "left empty; a click calls " + Quoted(b.operation) + " on it");
  else if (!AnswersCall(*b.target, b.operation, false))
    v.At(b.gameObject(), "Button.operation",
         Quoted(b.operation) + " is an operation of no component of " + Quoted(b.target->Path()));
}

KALE_COMPONENT(Button)
    .field("target", &Button::target)
    .field("operation", &Button::operation)
    .field("interactable", &Button::interactable)
    .operation("Click", &Button::Click)
    .validate(CheckButton);

}  // namespace kale
