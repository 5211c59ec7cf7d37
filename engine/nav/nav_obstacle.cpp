/*
 * Registers the obstacle component, exposing the box size inherited from NavVolume.
 */
#include "engine/nav/nav_obstacle.h"

#include "engine/registry.h"

namespace kale {

KALE_COMPONENT(NavObstacle).field("size", &NavObstacle::size);

}  // namespace kale
