/*
 * Registers the walkable box and its size field with content, with limits on the extent.
 */
#include "engine/nav/nav_surface.h"

#include "engine/registry.h"

namespace kale {

KALE_COMPONENT(NavSurface)
    .field("size", &NavSurface::size)
    .above(0, 1e6, "the walkable area has no extent");

}  // namespace kale
