/*
 * Builds the canvases, rects and buttons of the UI tests, and registers the click counter so that
 * buttons and scripts can reach its operations and fields by name. A button is made as a plain UI
 * object first and then given its target and operation.
 */
#include "tests/engine/ui/ui_test_scene.h"

#include "engine/registry.h"

namespace kale::test {

KALE_COMPONENT(ClickCounter)
    .field("play", &ClickCounter::play)
    .field("quit", &ClickCounter::quit)
    .field("other", &ClickCounter::other)
    .operation("Play", &ClickCounter::Play)
    .operation("Quit", &ClickCounter::Quit)
    .operation("Other", &ClickCounter::Other);

GameObject& AddUIObject(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                        Vec2 size) {
  GameObject& o = parent.world().CreateObject(name, &parent);
  auto& rect = o.AddComponent<UIRect>();
  // With both anchors on one point nothing stretches, so the size passed in is the size of the
  // rect in canvas units.
  rect.anchorMin = rect.anchorMax = anchor;
  rect.anchoredPosition = position;
  rect.sizeDelta = size;
  return o;
}

Button& AddButton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                  Vec2 size, GameObject& target, const std::string& operation) {
  auto& b = AddUIObject(parent, name, anchor, position, size).AddComponent<Button>();
  b.target = target.ref();
  b.operation = operation;
  return b;
}

Canvas& AddScreenCanvas(World& world, const std::string& name) {
  return world.CreateObject(name).AddComponent<Canvas>();
}

}  // namespace kale::test
