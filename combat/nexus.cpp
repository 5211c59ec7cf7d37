/*
 * Looks up the match's manager when a base is created and starts a routine that only waits, then
 * registers the base's fields with the ranges that authored values must keep.
 */
#include "combat/nexus.h"

#include "engine/registry.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

void Nexus::OnCreate() {
  MyGameManager = world().FindObjectOfType<kale::MyGameManager>();
  // The routine is started by name, so this string has to equal the one registered below.
  StartRoutine("Nex");
}

Routine Nexus::Nex() {
  while (true)
    co_await WaitSeconds{3};
}

KALE_COMPONENT(Nexus)
    .field("life", &Nexus::life)
    .above(0, 1e6,
           "a base with no life is lost before the match begins, and one with more than a million "
           "never falls to soldiers' blows, so the level cannot be won")
    .field("baseLife", &Nexus::baseLife)
    .above(0, 1e6, "the base's bar shows its life against it")
    .field("isAttacked", &Nexus::isAttacked)
    .routine("Nex", &Nexus::Nex)
    .validate(CheckBaseLife);

}  // namespace kale
