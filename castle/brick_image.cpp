/*
 * Registers BrickImage with the engine and makes its count label required.
 */
#include "castle/brick_image.h"

#include "engine/registry.h"

namespace kale {

KALE_COMPONENT(BrickImage)
    .field("text", &BrickImage::text)
    .required("every third brick carried shows it", SetBy::Template);

}  // namespace kale
