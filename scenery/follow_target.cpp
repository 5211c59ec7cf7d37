/*
 * Measures the x and z distance to the target at creation and applies it again each frame, so the
 * placement in the level decides the offset.
 */
#include "scenery/follow_target.h"

#include "engine/registry.h"

namespace kale {

void FollowTarget::OnCreate() {
  // The values measured here replace any offsets or follow flag set in the content.
  Vec3 own = node().position();
  Vec3 t = target->node().position();
  xoffset = own.x - t.x;
  zoffset = own.z - t.z;
  follow = true;
}

void FollowTarget::OnFrame() {
  if (!follow) return;
  Vec3 t = target->node().position();
  node().SetPosition({t.x + xoffset, node().position().y, t.z + zoffset});
}

KALE_COMPONENT(FollowTarget)
    .field("xoffset", &FollowTarget::xoffset)
    .field("zoffset", &FollowTarget::zoffset)
    .field("target", &FollowTarget::target)
    .required("the camera follows it")
    .field("follow", &FollowTarget::follow);

}  // namespace kale
