#pragma once

#include "engine/component.h"

namespace kale {

// Shows and hides a panel: bind a button's operation to "Toggle".
class PanelToggle : public Component {
 public:
  ObjectRef panel;

  void Toggle() { panel->SetActive(!panel->activeSelf()); }
};

}  // namespace kale
