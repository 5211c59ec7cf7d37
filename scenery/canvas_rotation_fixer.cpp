/*
 * Each frame copies the target's position and resets the rotation; with no target, only the
 * rotation is reset.
 */
#include "scenery/canvas_rotation_fixer.h"

#include "engine/registry.h"

namespace kale {

void CanvasRotationFixer::OnFrame() {
  if (GameObject* t = target.TryGet()) node().SetPosition(t->node().position());
  node().SetRotation(Quat::Identity());
}

KALE_COMPONENT(CanvasRotationFixer).field("target", &CanvasRotationFixer::target);

}  // namespace kale
