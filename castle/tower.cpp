#include "castle/tower.h"

#include <algorithm>

#include "engine/registry.h"

namespace kale {

void Tower::OnFirstFrame() {
  bricks_base.insert(bricks_base.end(), bricks.begin(), bricks.end());
  // Regrowth lists the tower's bricks again (twice, when it was archived twice): room for that
  // now, so that a tower growing back grows no list.
  bricks.reserve(2 * std::max(bricks.size(), node().children().size()));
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
