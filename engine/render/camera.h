// A camera looks along its node's forward (+z). The main camera is the first camera, in creation
// order, on an active object with `isMain` set and the component enabled; when there is none,
// the first enabled camera on an active object. The window draws through the main camera and the
// camera rig drives it.
#pragma once

#include "engine/component.h"
#include "engine/render/color.h"

namespace kale {

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  bool isMain = false;
  Color background{0.55f, 0.8f, 1.0f, 1.0f};

  // The scene's main camera, or nullptr when no camera is enabled on an active object.
  static Camera* Main(World& world);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace kale
