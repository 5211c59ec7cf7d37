/*
 * Copies the tower's bricks into a second list on its first frame and registers its fields.
 */
#include "castle/tower.h"

#include "engine/registry.h"

namespace kale {

void Tower::OnFirstFrame() {
  // Appends, so entries already in bricks_base stay in front; bricks is unchanged.
  bricks_base.insert(bricks_base.end(), bricks.begin(), bricks.end());
}

KALE_COMPONENT(Tower)
    .field("ID", &Tower::ID)
    .field("life", &Tower::life)
    .range(1, 1000, "a tower comes down after that many strikes")
    .field("baseLife", &Tower::baseLife)
    .range(1, 1000, "regrowth gives a tower back this life")
    .field("bricks", &Tower::bricks)
    .field("bricks_base", &Tower::bricks_base);

}  // namespace kale
