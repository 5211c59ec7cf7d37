#include "castle/bricks_fall.h"

#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

namespace {
constexpr float kBurstRadius = 10;
constexpr float kBrickLifetime = 3;
}  // namespace

void BricksFall::OnFrame() {
  if (explodeMe && explode == 0) {
    Explode();
    explode = 1;
  }
}

void BricksFall::Explode() {
  node().SetParent(nullptr, /*keepWorldPlacement=*/true);
  for (const ObjectRef& brick : bricks) {
    // Each brick gets the running sum of the draws, not a fresh draw around the start value.
    explosionForce += world().random().Range(-1.0f, 1.0f);
    brick->SetActive(true);
    Require(brick->GetComponent<RigidBody>())
        .AddExplosionForce(explosionForce, brick->node().position(), kBurstRadius, 0);
    world().Destroy(brick, kBrickLifetime);
  }
}

KALE_COMPONENT(BricksFall)
    .field("bricks", &BricksFall::bricks)
    .field("explosionForce", &BricksFall::explosionForce)
    .field("explodeMe", &BricksFall::explodeMe)
    .field("explode", &BricksFall::explode)
    .operation("Explode", &BricksFall::Explode);

}  // namespace kale
