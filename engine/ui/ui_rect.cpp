/*
 * Works out where UI objects lie. Place resolves anchors against a parent's rect, and Child
 * applies it one level down the hierarchy. Rects stay unscaled in canvas units; the scales gather
 * in the frame's scale and offset, which Output applies at the end.
 */
#include "engine/ui/ui_rect.h"

#include <algorithm>

#include "engine/registry.h"

namespace kale {

ScreenRect UIRect::Place(const ScreenRect& parent) const {
  auto axis = [](float start, float length, float min, float max, float pivot, float position,
                 float delta, float& outStart, float& outLength) {
    // Parent 0 to 200, anchors and pivot 0.5, position 10, delta 100: from and to are 100, the
    // length 100, the reference 110 and the start 60.
    float from = start + min * length;
    float to = start + max * length;
    outLength = (to - from) + delta;
    float reference = from + (to - from) * pivot + position;
    outStart = reference - pivot * outLength;
  };
  ScreenRect r;
  axis(parent.x, parent.width, anchorMin.x, anchorMax.x, pivot.x, anchoredPosition.x, sizeDelta.x,
       r.x, r.width);
  axis(parent.y, parent.height, anchorMin.y, anchorMax.y, pivot.y, anchoredPosition.y, sizeDelta.y,
       r.y, r.height);
  return r;
}

ScreenRect UIFrame::Output() const {
  Vec2 a = Map({rect.x, rect.y});
  Vec2 b = Map({rect.x + rect.width, rect.y + rect.height});
  // A negative scale swaps the two corners, hence min and abs.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

UIFrame UIFrame::Child(const GameObject& child) const {
  UIFrame f = *this;
  Vec2 pivot{rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
  if (const auto* layout = child.GetComponent<UIRect>()) {
    f.rect = layout->Place(rect);
    pivot = layout->PivotPoint(f.rect);
  }
  // Scaling about the pivot P: a point p of the child lands at P + k (p - P) in this frame.
  Vec3 k = child.node().localScale();
  f.scale = {scale.x * k.x, scale.y * k.y};
  // Keeps the pivot still: scale 2, offset 0, pivot 50 and k 0.5 give scale 1 and offset 50, so 50
  // maps to 100 as before.
  f.offset = {offset.x + scale.x * pivot.x * (1 - k.x), offset.y + scale.y * pivot.y * (1 - k.y)};
  return f;
}

KALE_COMPONENT(UIRect)
    .field("anchorMin", &UIRect::anchorMin)
    .field("anchorMax", &UIRect::anchorMax)
    .field("pivot", &UIRect::pivot)
    .field("anchoredPosition", &UIRect::anchoredPosition)
    .field("sizeDelta", &UIRect::sizeDelta);

}  // namespace kale
