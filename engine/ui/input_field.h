// A one-line text input. The text is kept exactly as typed; with no text the window shows the
// placeholder.
#pragma once

#include <string>

#include "engine/component.h"

namespace kale {

class InputField : public Component {
 public:
  std::string text;
  std::string placeholder;
  int fontSize = 36;
  bool interactable = true;

  void SetText(std::string value) { text = std::move(value); }
};

}  // namespace kale
