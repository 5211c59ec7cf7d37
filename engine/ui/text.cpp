/*
 * Makes Text's fields and alignment values known to the engine's registry by string name.
 */
#include "engine/ui/text.h"

#include "engine/registry.h"

namespace kale {

namespace {
// The bool exists so that its initialiser calls DeclareEnum. The order of the enum itself matters
// too: FontAtlas::Layout reads an alignment's value divided by 3 as the row and modulo 3 as the
// column.
[[maybe_unused]] const bool kAlignments =
    DeclareEnum<TextAlignment>("alignment", {{"upperLeft", TextAlignment::UpperLeft},
                                             {"upperCenter", TextAlignment::UpperCenter},
                                             {"upperRight", TextAlignment::UpperRight},
                                             {"middleLeft", TextAlignment::MiddleLeft},
                                             {"middleCenter", TextAlignment::MiddleCenter},
                                             {"middleRight", TextAlignment::MiddleRight},
                                             {"lowerLeft", TextAlignment::LowerLeft},
                                             {"lowerCenter", TextAlignment::LowerCenter},
                                             {"lowerRight", TextAlignment::LowerRight}});
}  // namespace

// outlineWidth carries no bound here; UIWorld::GatherTree raises a negative one to 0.
KALE_COMPONENT(Text)
    .field("text", &Text::text)
    .field("fontSize", &Text::fontSize)
    .above(0, 10000, "text of no size cannot be read")
    .field("color", &Text::color)
    .field("alignment", &Text::alignment)
    .field("outlineWidth", &Text::outlineWidth)
    .field("outlineColor", &Text::outlineColor);

}  // namespace kale
