/*
 * Registers the input's text, placeholder, font size and interactable switch as fields under those
 * names.
 */
#include "engine/ui/input_field.h"

#include "engine/registry.h"

namespace kale {

KALE_COMPONENT(InputField)
    .field("text", &InputField::text)
    .field("placeholder", &InputField::placeholder)
    .field("fontSize", &InputField::fontSize)
    .field("interactable", &InputField::interactable);

}  // namespace kale
