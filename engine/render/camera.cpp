/*
 * Ties a camera's registration in the world's RenderWorld to its enabled time; the choice of main
 * camera is left to that service.
 */
#include "engine/render/camera.h"

#include "engine/registry.h"
#include "engine/render/render_world.h"
#include "engine/world.h"

namespace kale {

Camera* Camera::Main(World& world) {
  auto* render = world.FindService<RenderWorld>();
  return render ? render->mainCamera() : nullptr;
}

bool Camera::isInset() const {
  // A viewport from (0, 0) to (1, 0.9) makes an inset, unless `mainView` is set.
  return !mainView &&
         (viewportMin.x > 0 || viewportMin.y > 0 || viewportMax.x < 1 || viewportMax.y < 1);
}

void Camera::OnEnable() {
  world().GetService<RenderWorld>().Add(*this);
}

void Camera::OnDisable() {
  // Without a RenderWorld there is no list to leave, so nothing happens.
  if (auto* render = world().FindService<RenderWorld>()) render->Remove(*this);
}

KALE_COMPONENT(Camera)
    .field("fieldOfView", &Camera::fieldOfView)
    .field("nearClip", &Camera::nearClip)
    .field("farClip", &Camera::farClip)
    .field("isMain", &Camera::isMain)
    .field("background", &Camera::background)
    .field("viewportMin", &Camera::viewportMin)
    .field("viewportMax", &Camera::viewportMax)
    .field("mainView", &Camera::mainView)
    .field("orthographicSize", &Camera::orthographicSize);

}  // namespace kale
