/*
 * Registers a canvas group's alpha and interactable switch as named fields.
 */
#include "engine/ui/canvas_group.h"

#include "engine/registry.h"

namespace kale {

KALE_COMPONENT(CanvasGroup)
    .field("alpha", &CanvasGroup::alpha)
    .field("interactable", &CanvasGroup::interactable);

}  // namespace kale
