#include "engine/nav/nav_surface.h"

#include "engine/registry.h"

namespace kale {

KALE_COMPONENT(NavSurface).field("size", &NavSurface::size);

}  // namespace kale
