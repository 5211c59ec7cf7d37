/*
 * Registers the fields of a level's root by name and marks its match controller as required.
 */
#include "match/level.h"

#include "engine/registry.h"
#include "match/my_game_manager.h"

namespace kale {

KALE_COMPONENT(Level)
    .field("manager", &Level::manager)
    .required("the loader hands the level over to it")
    .field("playerFill", &Level::playerFill)
    .field("greenFill", &Level::greenFill);

}  // namespace kale
