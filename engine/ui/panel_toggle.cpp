/*
 * Registers the panel reference and makes Toggle callable by name.
 */
#include "engine/ui/panel_toggle.h"

#include "engine/registry.h"

namespace kale {

KALE_COMPONENT(PanelToggle)
    .field("panel", &PanelToggle::panel)
    .operation("Toggle", &PanelToggle::Toggle);

}  // namespace kale
