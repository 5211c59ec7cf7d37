/*
 * Flips the trail's emitting flag and registers its operations by name; Init also stops a trail
 * that is emitting, and Activate does not require Init.
 */
#include "engine/packages/weapon_trail.h"

#include "engine/registry.h"

namespace kale {

void WeaponTrail::Init() {
  initialized_ = true;
  active = false;
}

void WeaponTrail::Activate() {
  active = true;
}

void WeaponTrail::Deactivate() {
  active = false;
}

KALE_COMPONENT(WeaponTrail)
    .field("active", &WeaponTrail::active)
    .operation("Init", &WeaponTrail::Init)
    .operation("Activate", &WeaponTrail::Activate)
    .operation("Deactivate", &WeaponTrail::Deactivate);

}  // namespace kale
