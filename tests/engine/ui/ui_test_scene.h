// A small screen UI built in code for the UI tests, and a component that counts the clicks its
// buttons send it.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"
#include "engine/world.h"

namespace kale::test {

// Counts calls of its operations "Play", "Quit" and "Other".
class ClickCounter : public Component {
 public:
  int play = 0;
  int quit = 0;
  int other = 0;
  void Play() { ++play; }
  void Quit() { ++quit; }
  void Other() { ++other; }
};

// A UI object under `parent`, centred on its anchor point unless the caller changes the rect.
GameObject& AddUIObject(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                        Vec2 size);
// A button that calls `operation` on `target`.
Button& AddButton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                  Vec2 size, GameObject& target, const std::string& operation);
Canvas& AddScreenCanvas(World& world, const std::string& name);

}  // namespace kale::test
