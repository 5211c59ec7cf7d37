#include "engine/physics/rigid_body.h"

#include "engine/physics/physics_world.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

void RigidBody::SetKinematic(bool kinematic) {
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  velocity_ = Vec3::Zero();
  angularVelocity_ = Vec3::Zero();
}

void RigidBody::SetVelocity(const Vec3& velocity) {
  if (!kinematic_) velocity_ = velocity;
}

void RigidBody::SetAngularVelocity(const Vec3& radiansPerSecond) {
  if (!kinematic_) angularVelocity_ = radiansPerSecond;
}

void RigidBody::AddImpulse(const Vec3& impulse) {
  if (!kinematic_) velocity_ += impulse / effectiveMass();
}

void RigidBody::AddExplosionForce(float force, const Vec3& centre, float radius,
                                  float upwardsModifier) {
  if (kinematic_) return;
  Vec3 position = node().position();
  float falloff = 1;
  if (radius > 0) {
    float distance = Distance(position, centre);
    if (distance >= radius) return;
    falloff = 1 - distance / radius;
  }
  Vec3 direction = (position - (centre - Vec3::Up() * upwardsModifier)).Normalized();
  if (direction == Vec3::Zero()) direction = Vec3::Up();
  AddImpulse(direction * (force * falloff));
}

void RigidBody::ReleaseConstraints() {
  freezePositionX = freezePositionY = freezePositionZ = false;
  freezeRotationX = freezeRotationY = freezeRotationZ = false;
}

void RigidBody::OnEnable() {
  world().GetService<PhysicsWorld>().AddBody(*this);
}

void RigidBody::OnDisable() {
  if (physicsId_) world().GetService<PhysicsWorld>().RemoveBody(*this);
}

void RigidBody::OnDestroy() {
  OnDisable();
}

// The registry binds members by pointer; these are private so that the kinematic switch and
// velocity go through their rules in game code.
struct RigidBodyFields {
  static constexpr auto Kinematic() { return &RigidBody::kinematic_; }
  static constexpr auto Velocity() { return &RigidBody::velocity_; }
};

KALE_COMPONENT(RigidBody)
    .field("mass", &RigidBody::mass)
    .field("useGravity", &RigidBody::useGravity)
    .field("isKinematic", RigidBodyFields::Kinematic())
    .field("velocity", RigidBodyFields::Velocity())
    .field("freezePositionX", &RigidBody::freezePositionX)
    .field("freezePositionY", &RigidBody::freezePositionY)
    .field("freezePositionZ", &RigidBody::freezePositionZ)
    .field("freezeRotationX", &RigidBody::freezeRotationX)
    .field("freezeRotationY", &RigidBody::freezeRotationY)
    .field("freezeRotationZ", &RigidBody::freezeRotationZ)
    .operation("ReleaseConstraints", &RigidBody::ReleaseConstraints);

}  // namespace kale
