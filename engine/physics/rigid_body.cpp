/*
 * Holds a body's velocities and applies impulses to them, while enabling and disabling add it to
 * and remove it from the world's PhysicsWorld. Explosions go through AddImpulse, so mass scales
 * them too. The velocity setters and impulses leave a kinematic body unchanged.
 */
#include "engine/physics/rigid_body.h"

#include "engine/object.h"
#include "engine/physics/physics_world.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

void RigidBody::SetKinematic(bool kinematic) {
  // Writing the current value again must not stop a moving body.
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  velocity_ = Vec3::Zero();
  angularVelocity_ = Vec3::Zero();
  // Null unless the body is registered with the physics.
  if (watch_) watch_->Raise();
}

void RigidBody::SetVelocity(const Vec3& velocity) {
  if (!kinematic_) velocity_ = velocity;
}

void RigidBody::SetAngularVelocity(const Vec3& radiansPerSecond) {
  if (!kinematic_) angularVelocity_ = radiansPerSecond;
}

void RigidBody::AddImpulse(const Vec3& impulse) {
  // effectiveMass() has a floor of 0.0001, so a zero mass cannot divide by zero; an impulse of 10
  // on mass 2 adds 5 m/s.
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
    // Distance is to the true centre, not the lowered one: 1 m away with radius 4 gives 0.75 of
    // the force.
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
  // OnDestroy also comes through here, so a body that is not registered is skipped.
  if (physicsId_) world().GetService<PhysicsWorld>().RemoveBody(*this);
}

void RigidBody::OnDestroy() {
  OnDisable();
}

// A velocity written before isKinematic changes is lost, since the switch zeroes it.
KALE_COMPONENT(RigidBody)
    .field("mass", &RigidBody::mass)
    .field("useGravity", &RigidBody::useGravity)
    // The kinematic switch and the velocity keep their rules wherever they are written from:
    // switching stops the body, and a kinematic body takes no velocity.
    .property("isKinematic", &RigidBody::isKinematic, &RigidBody::SetKinematic)
    .property("velocity", &RigidBody::velocity, &RigidBody::SetVelocity)
    .field("freezePositionX", &RigidBody::freezePositionX)
    .field("freezePositionY", &RigidBody::freezePositionY)
    .field("freezePositionZ", &RigidBody::freezePositionZ)
    .field("freezeRotationX", &RigidBody::freezeRotationX)
    .field("freezeRotationY", &RigidBody::freezeRotationY)
    .field("freezeRotationZ", &RigidBody::freezeRotationZ)
    .operation("ReleaseConstraints", &RigidBody::ReleaseConstraints);

}  // namespace kale
