/*
 * Registers an image's colour and fill settings as named fields.
 */
#include "engine/ui/image.h"

#include "engine/registry.h"

namespace kale {

namespace {
// The constant is never read; initialising it runs DeclareEnum, which ties each fill method to its
// text name.
[[maybe_unused]] const bool kFillMethods =
    DeclareEnum<FillMethod>("fill method", {{"horizontal", FillMethod::Horizontal},
                                            {"vertical", FillMethod::Vertical},
                                            {"radial", FillMethod::Radial}});
}  // namespace

KALE_COMPONENT(Image)
    .field("color", &Image::color)
    .field("fillAmount", &Image::fillAmount)
    .field("fillMethod", &Image::fillMethod);

}  // namespace kale
