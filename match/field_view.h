#pragma once

#include "engine/component.h"
#include "engine/ui/ui_world.h"

namespace kale {

class Camera;

// Keeps the HUD off the field: while the HUD's band is on screen, the main camera draws the
// field into the screen below the band, so the base's life bars and the soldier counts never
// cover a soldier, a tower or the builder. With the band gone (the waiting screen before the
// first tap) the field takes the whole screen again.
class FieldView : public Component {
 public:
  Ref<Camera> view;  // the main camera
  ObjectRef band;    // the HUD's strip along the top of the screen
  float top = 0;     // where the field starts, a share of the screen's height from its top

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  UIPlacement placement_;
};

}  // namespace kale
