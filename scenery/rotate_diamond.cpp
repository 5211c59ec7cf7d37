/*
 * Scales the turn by the frame's length, so the speed does not depend on the frame rate.
 */
#include "scenery/rotate_diamond.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

void RotateDiamond::OnFrame() {
  node().Rotate({0, 20.0f * world().time().deltaTime, 0});
}

KALE_COMPONENT(RotateDiamond);

}  // namespace kale
