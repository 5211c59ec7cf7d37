#include "castle/tower.h"

#include "engine/registry.h"

namespace kale {

void Tower::OnFirstFrame() {
  bricks_base.insert(bricks_base.end(), bricks.begin(), bricks.end());
}

KALE_COMPONENT(Tower)
    .field("ID", &Tower::ID)
    .field("life", &Tower::life)
    .field("baseLife", &Tower::baseLife)
    .field("bricks", &Tower::bricks)
    .field("bricks_base", &Tower::bricks_base);

}  // namespace kale
