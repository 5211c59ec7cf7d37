// A rigid body: the object and the colliders on it or below it move as one. A dynamic body is
// moved by the simulation and moves its node; a kinematic body is moved by its node and pushes
// dynamic bodies out of its way.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/math.h"

namespace kale {

struct PlacementWatch;

class RigidBody : public Component {
 public:
  float mass = 1;  // kilograms; a dynamic body never weighs less than 0.0001
  bool useGravity = true;
  // Constraints, in world axes: a frozen position axis never moves, a frozen rotation axis never
  // turns.
  bool freezePositionX = false;
  bool freezePositionY = false;
  bool freezePositionZ = false;
  bool freezeRotationX = false;
  bool freezeRotationY = false;
  bool freezeRotationZ = false;

  bool isKinematic() const { return kinematic_; }
  // Switching either way starts the body at rest.
  void SetKinematic(bool kinematic);

  // Metres per second; a kinematic body reads zero, and so does a body at rest.
  Vec3 velocity() const { return kinematic_ ? Vec3::Zero() : velocity_; }
  // Ignored for a kinematic body; frozen axes drop their part at the next step.
  void SetVelocity(const Vec3& velocity);
  // Radians per second about the world axes.
  Vec3 angularVelocity() const { return kinematic_ ? Vec3::Zero() : angularVelocity_; }
  void SetAngularVelocity(const Vec3& radiansPerSecond);

  // An instant change of momentum at the centre of the body (newton seconds).
  void AddImpulse(const Vec3& impulse);
  // An impulse of `force` away from `centre`, falling off linearly to nothing at `radius` (no
  // falloff for a radius of 0 or less). The direction is taken from the centre lowered by
  // `upwardsModifier`, so a positive modifier also lifts; a body right on that point is pushed
  // straight up.
  void AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0);
  // Frees every position and rotation axis.
  void ReleaseConstraints();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;

  float effectiveMass() const { return mass > 1e-4f ? mass : 1e-4f; }

  bool kinematic_ = false;
  Vec3 velocity_;
  Vec3 angularVelocity_;
  uint64_t physicsId_ = 0;  // nonzero while registered with the physics world
  // The physics' flag for it while registered: raised when the kinematic switch turns.
  PlacementWatch* watch_ = nullptr;
};

}  // namespace kale
