#include "combat/nexus.h"

#include "engine/registry.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

void Nexus::OnCreate() {
  MyGameManager = world().FindObjectOfType<kale::MyGameManager>();
  StartRoutine("Nex");
}

Routine Nexus::Nex() {
  while (true)
    co_await WaitSeconds{3};
}

KALE_COMPONENT(Nexus)
    .field("life", &Nexus::life)
    .field("baseLife", &Nexus::baseLife)
    .field("isAttacked", &Nexus::isAttacked)
    .routine("Nex", &Nexus::Nex);

}  // namespace kale
