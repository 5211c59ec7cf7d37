/*
 * Adds the box to the world's mesh service on enable and removes it on disable or destruction,
 * skipping removal when the service is not found.
 */
#include "engine/nav/nav_volume.h"

#include "engine/nav/nav_mesh_world.h"
#include "engine/world.h"

namespace kale {

void NavVolume::OnEnable() {
  world().GetService<NavMeshWorld>().AddVolume(*this);
}

void NavVolume::OnDisable() {
  if (auto* nav = world().FindService<NavMeshWorld>()) nav->RemoveVolume(*this);
}

void NavVolume::OnDestroy() {
  OnDisable();
}

}  // namespace kale
