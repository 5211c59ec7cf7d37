/*
 * Each frame either ends the hint, once the stick is pushed far enough, or moves the hand along
 * its path; the stored flag carries that ending over to the check at creation.
 */
#include "scenery/drag_hint.h"

#include <algorithm>
#include <cmath>

#include "engine/registry.h"
#include "engine/ui/ui_rect.h"
#include "engine/world.h"

namespace kale {

void DragHint::OnCreate() {
  if (world().settings().GetInt(kSeenKey, 0) != 0) gameObject().SetActive(false);
}

void DragHint::OnFrame() {
  Vec2 stick = world().input().joystick();
  // The deflection is a length, so diagonals add up: 0.25 on both axes gives about 0.354, past the
  // default 0.35.
  if (std::sqrt(stick.x * stick.x + stick.y * stick.y) >= dragAt) {
    Settings& settings = world().settings();
    settings.SetInt(kSeenKey, 1);
    settings.SaveInBackground();
    gameObject().SetActive(false);
    return;
  }
  time += world().time().deltaTime;
  // Eased along the slide, then a short rest at its end before the next one.
  float t = std::min(1.0f, std::fmod(time, period) / (0.8f * period));
  // Smoothstep, slow at both ends: with the default period, 0.3 s gives t = 0.25 and eased =
  // 0.156; from 1.2 s to 1.5 s both stay 1.
  float eased = t * t * (3 - 2 * t);
  hand->anchoredPosition = {from.x + (to.x - from.x) * eased, from.y + (to.y - from.y) * eased};
}

KALE_COMPONENT(DragHint)
    .field("hand", &DragHint::hand)
    .field("from", &DragHint::from)
    .field("to", &DragHint::to)
    .field("period", &DragHint::period)
    .field("dragAt", &DragHint::dragAt)
    .field("time", &DragHint::time);

}  // namespace kale
