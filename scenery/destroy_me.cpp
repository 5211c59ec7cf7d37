/*
 * Schedules the removal once, with a fixed delay that content cannot change.
 */
#include "scenery/destroy_me.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

void DestroyMe::OnFirstFrame() {
  world().Destroy(gameObject().ref(), 5.0f);
}

KALE_COMPONENT(DestroyMe);

}  // namespace kale
