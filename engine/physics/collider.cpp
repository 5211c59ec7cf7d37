#include "engine/physics/collider.h"

#include "engine/physics/physics_world.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

RigidBody* Collider::attachedRigidBody() const {
  const PhysicsWorld* physics = world().FindService<PhysicsWorld>();
  return physics ? physics->OwnerOf(*this) : nullptr;
}

void Collider::OnEnable() {
  if (shape().kind != ColliderShape::Kind::None)
    world().GetService<PhysicsWorld>().AddCollider(*this);
}

void Collider::OnDisable() {
  if (physicsId_) world().GetService<PhysicsWorld>().RemoveCollider(*this);
}

void Collider::OnDestroy() {
  OnDisable();
}

[[maybe_unused]] const bool kCapsuleDirectionNames = DeclareEnum<CapsuleDirection>(
    "CapsuleDirection",
    {{"X", CapsuleDirection::X}, {"Y", CapsuleDirection::Y}, {"Z", CapsuleDirection::Z}});

KALE_COMPONENT(Collider)
    .field("isTrigger", &Collider::isTrigger)
    .field("center", &Collider::center)
    .field("layer", &Collider::layer)
    .field("ignoreLayers", &Collider::ignoreLayers);
KALE_COMPONENT(BoxCollider)
    .base<Collider>()
    .field("size", &BoxCollider::size)
    .above(0, 1e6, "a box with no size has nothing to touch");
KALE_COMPONENT(SphereCollider)
    .base<Collider>()
    .field("radius", &SphereCollider::radius)
    .above(0, 1e6, "a sphere with no radius has nothing to touch");
KALE_COMPONENT(CapsuleCollider)
    .base<Collider>()
    .field("radius", &CapsuleCollider::radius)
    .above(0, 1e6, "a capsule with no radius has nothing to touch")
    .field("height", &CapsuleCollider::height)
    .range(0, 1e6, "a capsule's height cannot be negative")
    .field("direction", &CapsuleCollider::direction);
KALE_COMPONENT(MeshCollider).base<Collider>().field("size", &MeshCollider::size);

}  // namespace kale
