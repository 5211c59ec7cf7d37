/*
 * Ties colliders to the physics world and declares their properties. Enabling registers a
 * collider, which gives it a nonzero physicsId_; disabling or destroying withdraws it and zeroes
 * the id, so the id tells whether anything is left to undo.
 */
#include "engine/physics/collider.h"

#include "engine/physics/physics_world.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

// Searches the hierarchy afresh on each call; a body not registered with the physics is passed
// over for one higher up.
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
  // Harmless after an earlier disable, as the id is then zero; otherwise the physics would keep a
  // pointer to a dead collider.
  OnDisable();
}

[[maybe_unused]] const bool kCapsuleDirectionNames = DeclareEnum<CapsuleDirection>(
    "CapsuleDirection",
    {{"X", CapsuleDirection::X}, {"Y", CapsuleDirection::Y}, {"Z", CapsuleDirection::Z}});

// Properties, so that content, `set` and copies write through the setters as code does.
KALE_COMPONENT(Collider)
    .property("isTrigger", &Collider::isTrigger, &Collider::SetTrigger)
    .property("center", &Collider::center, &Collider::SetCenter)
    .property("layer", &Collider::layer, &Collider::SetLayer)
    .property("ignoreLayers", &Collider::ignoreLayers, &Collider::SetIgnoreLayers);
KALE_COMPONENT(BoxCollider)
    .base<Collider>()
    .property("size", &BoxCollider::size, &BoxCollider::SetSize)
    .above(0, 1e6, "a box with no size has nothing to touch");
KALE_COMPONENT(SphereCollider)
    .base<Collider>()
    .property("radius", &SphereCollider::radius, &SphereCollider::SetRadius)
    .above(0, 1e6, "a sphere with no radius has nothing to touch");
// Height may be less than twice the radius: at scale 1, radius 0.5 and height 0.6 give 0.3 - 0.5,
// clamped to 0, a sphere.
KALE_COMPONENT(CapsuleCollider)
    .base<Collider>()
    .property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius)
    .above(0, 1e6, "a capsule with no radius has nothing to touch")
    .property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight)
    .range(0, 1e6, "a capsule's height cannot be negative")
    .property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);
// Size has no lower bound here: ScaleShape raises a zero half extent to 0.0025.
KALE_COMPONENT(MeshCollider)
    .base<Collider>()
    .property("size", &MeshCollider::size, &MeshCollider::SetSize);

}  // namespace kale
