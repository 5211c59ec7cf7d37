#include "castle/brick_image.h"

#include "engine/registry.h"

namespace kale {

KALE_COMPONENT(BrickImage).field("text", &BrickImage::text);

}  // namespace kale
