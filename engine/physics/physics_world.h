// The physics service: rigid bodies and colliders simulated by Bullet at the fixed step, with
// trigger enters delivered after the step in which each overlap began. Game code never talks to
// this service directly; it uses RigidBody and the colliders, which register here while live.
#pragma once

#include <memory>

#include "engine/math.h"
#include "engine/world.h"

namespace kale {

class RigidBody;
class Collider;

class PhysicsWorld : public Service {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  // One fixed step: kinematic and static colliders follow their nodes, the simulation advances,
  // dynamic bodies move their nodes, then the overlaps that began are reported.
  void PhysicsAdvance(float step) override;
  void OnSceneCleared() override;

  Vec3 gravity() const;
  void SetGravity(const Vec3& gravity);

  // A body or collider takes part while it is enabled on an object active in the hierarchy.
  void AddBody(RigidBody& body);
  void RemoveBody(RigidBody& body);
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);

  // The rigid body a collider belongs to: the nearest live one on its object or up the
  // hierarchy; nullptr for a static collider.
  RigidBody* OwnerOf(const Collider& collider) const;

  // What the service holds, for tests and probes.
  int bodyCount() const;
  int colliderCount() const;
  // Overlapping pairs that can report (at least one trigger, at least one body) after the last
  // step.
  int overlapCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kale
