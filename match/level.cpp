#include "match/level.h"

#include "engine/registry.h"
#include "match/my_game_manager.h"

namespace kale {

KALE_COMPONENT(Level).field("manager", &Level::manager);

}  // namespace kale
