/*
 * Reads the delay once, at the first frame, so changing the field later has no effect.
 */
#include "scenery/self_destruct.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

void SelfDestruct::OnFirstFrame() {
  if (selfdestruct_in != 0) world().Destroy(gameObject().ref(), selfdestruct_in);
}

KALE_COMPONENT(SelfDestruct).field("selfdestruct_in", &SelfDestruct::selfdestruct_in);

}  // namespace kale
