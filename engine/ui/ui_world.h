// Screen UI: presses on buttons, and what the window draws of the canvases.
//
// Every frame's presentation pass takes this frame's presses (the left button pressed in this
// frame, at the mouse position, and every touch that began in this frame) and clicks, for each
// press, the topmost button under it on an active screen canvas. Topmost means: the canvas with
// the higher sort order, then the canvas created later, then within a canvas the object later in
// hierarchy order (a child over its parent, a later sibling over an earlier one). Only buttons
// take presses: images and texts, switched-off buttons and inactive objects let them through,
// while a non-interactable button takes the press and does nothing, as a greyed-out button
// should. A button is clicked at most once per frame, however many presses land on it. Then the
// pass gathers the frame's UIDrawList, when the world draws (not in the headless runner), into
// buffers kept from frame to frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/color.h"
#include "engine/render/matrix.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/world.h"

namespace kale {

class Button;
class Canvas;

struct UICanvasView {
  bool screenSpace = true;
  int sortOrder = 0;
  // World canvases: canvas units to world (y flipped, since UI y grows downwards).
  Matrix4 world;
};

struct UIElement {
  enum class Kind { Image, Text, InputField };
  Kind kind = Kind::Image;
  int canvas = 0;   // index into UIDrawList::canvases
  ScreenRect rect;  // pixels on a screen canvas, canvas units on a world canvas
  Color color;      // alpha multiplied by the canvas groups above it
  float fillAmount = 1;
  FillMethod fillMethod = FillMethod::Horizontal;
  std::string text;  // texts, and input fields (their text, or their placeholder)
  bool placeholder = false;
  float fontSize = 0;  // in the rect's units
  TextAlignment alignment = TextAlignment::MiddleCenter;
  float outlineWidth = 0;  // texts: in the rect's units, 0 for none
  Color outlineColor;      // alpha multiplied by the text's own and the canvas groups'
};

struct UIDrawList {
  uint64_t frame = 0;
  int screenWidth = 0, screenHeight = 0;
  std::vector<UICanvasView> canvases;  // back to front
  std::vector<UIElement> elements;     // back to front
};

// Where a UI object lies on its canvas, and in which order it is drawn.
struct UIPlacement {
  const Canvas* canvas = nullptr;  // the root canvas
  UIFrame frame;
  ScreenRect rect;        // the frame's output: pixels on a screen canvas
  std::vector<int> path;  // child indices from the root canvas down
};

class UIWorld : public Service {
 public:
  explicit UIWorld(World& world) : world_(world) {
    // Room for a busy screen, so that a button or canvas switched on in a frame grows no list.
    buttons_.reserve(256);
    canvases_.reserve(256);
    chain_.reserve(32);
    candidate_.path.reserve(32);
    best_.path.reserve(32);
    presses_.reserve(16);
    hit_.reserve(16);
  }

  // The topmost button (interactable or not) under a screen point, or nullptr.
  Button* HitTest(Vec2 point) const;
  // The object's placement, or none when it is not on an enabled canvas.
  std::optional<UIPlacement> Locate(const GameObject& object) const;
  // As Locate, into `out` (whose path keeps its room); false when it is not on an enabled canvas.
  bool LocateInto(const GameObject& object, UIPlacement& out) const;
  const UIDrawList& drawList() const { return drawList_; }

  void PresentationAdvance(float dt) override;
  void OnSceneCleared() override;

  void Add(Button& b) { buttons_.push_back(&b); }
  void Remove(Button& b) { std::erase(buttons_, &b); }
  void Add(Canvas& c) { canvases_.push_back(&c); }
  void Remove(Canvas& c) { std::erase(canvases_, &c); }

 private:
  void ClickPresses();
  void Gather();
  void GatherTree(const GameObject& object, const UIFrame& frame, float alpha, int canvas);
  UIElement& NextElement();

  World& world_;
  std::vector<Button*> buttons_;
  std::vector<Canvas*> canvases_;
  UIDrawList drawList_;
  size_t elementCount_ = 0;           // elements of drawList_ filled in this gather
  std::vector<const Canvas*> roots_;  // kept between gathers
  // Scratch of the presses' hit tests, kept between frames.
  mutable std::vector<const GameObject*> chain_;
  mutable UIPlacement candidate_, best_;
  std::vector<Vec2> presses_;
  std::vector<Ref<Button>> hit_;
};

}  // namespace kale
