// A camera looks along its node's forward (+z). The main camera is the first camera, in creation
// order, on an active object with `isMain` set and the component enabled; when there is none,
// the first enabled camera on an active object. The window draws through the main camera and the
// camera rig drives it.
//
// A camera whose viewport is less than the whole screen is an inset (a small map, a rear view):
// never the main camera, drawn into its rect over the main view and the screen UI, from its own
// node and never moved by the rig. The viewport is a fraction of the screen from its top-left
// corner, as UI anchors are. A camera marked `mainView` is no inset: as the main camera it draws
// the scene into its viewport (the screen below a HUD's band) and the rest is the UI's. A positive
// `orthographicSize` looks without perspective, that many metres above and below the view's centre.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/render/color.h"

namespace kale {

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  bool isMain = false;
  Color background{0.55f, 0.8f, 1.0f, 1.0f};
  Vec2 viewportMin{0, 0};
  Vec2 viewportMax{1, 1};
  bool mainView = false;
  float orthographicSize = 0;

  bool isInset() const;

  // The scene's main camera, or nullptr when no camera is enabled on an active object.
  static Camera* Main(World& world);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace kale
