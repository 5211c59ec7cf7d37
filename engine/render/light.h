// The sun: a directional light shining along its node's forward. The window lights the scene by
// the first light enabled on an active object; a scene without one gets an afternoon sun from
// over the camera's right shoulder.
#pragma once

#include "engine/component.h"
#include "engine/render/color.h"

namespace kale {

class Light : public Component {
 public:
  Color color{1.0f, 0.97f, 0.9f, 1.0f};
  float intensity = 1;
};

}  // namespace kale
