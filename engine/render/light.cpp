/*
 * Makes the light's colour and intensity settable by name from content.
 */
#include "engine/render/light.h"

#include "engine/registry.h"

namespace kale {

KALE_COMPONENT(Light).field("color", &Light::color).field("intensity", &Light::intensity);

}  // namespace kale
