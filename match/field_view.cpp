/*
 * Each frame it turns the band's place on screen into `top` and starts the camera's viewport
 * there.
 */
#include "match/field_view.h"

#include <algorithm>

#include "engine/registry.h"
#include "engine/render/camera.h"
#include "engine/world.h"

namespace kale {

void FieldView::OnFirstFrame() {
  placement_.path.reserve(16);  // the band's depth under its canvas, room kept across frames
  OnFrame();
}

void FieldView::OnFrame() {
  const GameObject& strip = *band;
  top = 0;
  int height = world().input().screenHeight();
  if (strip.activeInHierarchy() && height > 0 &&
      world().GetService<UIWorld>().LocateInto(strip, placement_)) {
    const ScreenRect& r = placement_.rect;
    // A band ending at 90 on a screen 600 high gives 0.15; the clamp holds a band partly off
    // screen within 0 to 1.
    top = std::clamp((r.y + r.height) / float(height), 0.0f, 1.0f);
  }
  Camera& camera = *view;
  camera.viewportMin = {0, top};
  camera.viewportMax = {1, 1};
}

KALE_COMPONENT(FieldView)
    .field("view", &FieldView::view)
    .field("band", &FieldView::band)
    .field("top", &FieldView::top);

}  // namespace kale
