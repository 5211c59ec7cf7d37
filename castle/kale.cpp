#include "castle/kale.h"

#include "builder/ai_manager.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/game_manager.h"

namespace kale {

void Kale::OnCreate() {
  gameManager = world().FindObjectOfType<GameManager>();
}

KALE_COMPONENT(Kale)
    .field("lines", &Kale::lines)
    .field("wall1", &Kale::wall1)
    .field("wall2", &Kale::wall2)
    .field("wall3", &Kale::wall3)
    .field("wall4", &Kale::wall4)
    .field("kule1", &Kale::kule1)
    .field("kule2", &Kale::kule2)
    .field("kule3", &Kale::kule3)
    .field("kule4", &Kale::kule4)
    .field("aLL", &Kale::aLL)
    .field("duvar1", &Kale::duvar1)
    .field("duvar2", &Kale::duvar2)
    .field("duvar3", &Kale::duvar3)
    .field("duvar4", &Kale::duvar4)
    .field("tower1", &Kale::tower1)
    .field("tower2", &Kale::tower2)
    .field("tower3", &Kale::tower3)
    .field("tower4", &Kale::tower4)
    .field("kaleParts", &Kale::kaleParts)
    .field("aIManager", &Kale::aIManager)
    .field("xOffSet", &Kale::xOffSet)
    .field("zOffSet", &Kale::zOffSet)
    .field("delay", &Kale::delay)
    .field("firstSoldiers", &Kale::firstSoldiers)
    .field("gameManager", &Kale::gameManager);

}  // namespace kale
