/*
 * Enters an enabled virtual camera in the world's RenderWorld, which picks the live one and moves
 * it.
 */
#include "engine/render/virtual_camera.h"

#include "engine/registry.h"
#include "engine/render/render_world.h"
#include "engine/world.h"

namespace kale {

bool VirtualCamera::isLive() const {
  auto* render = world().FindService<RenderWorld>();
  // Answers for the last rig pass: a camera enabled since then is not live until a pass picks it.
  return render && render->liveVirtualCamera() == this;
}

void VirtualCamera::OnEnable() {
  world().GetService<RenderWorld>().Add(*this);
}

void VirtualCamera::OnDisable() {
  if (auto* render = world().FindService<RenderWorld>()) render->Remove(*this);
}

KALE_COMPONENT(VirtualCamera)
    .field("priority", &VirtualCamera::priority)
    .field("follow", &VirtualCamera::follow)
    .field("lookAt", &VirtualCamera::lookAt)
    .field("followOffset", &VirtualCamera::followOffset)
    .field("damping", &VirtualCamera::damping);

}  // namespace kale
