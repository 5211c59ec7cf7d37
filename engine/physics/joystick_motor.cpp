/*
 * Turns the stick into a ground velocity each physics step, then turns the node by a limited angle
 * towards that direction. The velocity takes the new direction at once, so a character can move
 * sideways while it is still turning. A centred stick or a false canMove stops it instead, and
 * kinematic bodies are left alone.
 */
#include "engine/physics/joystick_motor.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

namespace {

// A stick this close to the middle is centred.
constexpr float kDeadZone = 1e-3f;

// The ground-plane heading of a camera: its forward, or its up when it looks straight down.
Vec3 GroundForward(const Node& camera) {
  Vec3 f = camera.forward();
  f.y = 0;
  if (f.SqrLength() < 1e-8f) {
    f = camera.up();
    f.y = 0;
  }
  f = f.Normalized();
  return f == Vec3::Zero() ? Vec3::Forward() : f;
}

}  // namespace

void JoystickMotor::OnPhysicsStep() {
  RigidBody* body = GetComponent<RigidBody>();
  if (!body) {
    if (!reportedNoBody_)
      LogError("JoystickMotor on \"", gameObject().Path(), "\" has no RigidBody");
    reportedNoBody_ = true;
    return;
  }
  if (body->isKinematic()) return;
  Vec2 stick = world().input().joystick();
  // A stick at (1, 1) has length 1.41 and is capped at 1, so diagonals are no faster; (0.3, 0.4)
  // gives 0.5, half of `speed`.
  float magnitude = std::min(1.0f, std::sqrt(stick.x * stick.x + stick.y * stick.y));
  if (!canMove || magnitude < kDeadZone) {
    Stop(*body);
    return;
  }
  GameObject* camera = cameraNode.TryGet();
  Vec3 forward = camera ? GroundForward(camera->node()) : Vec3::Forward();
  Vec3 right = Cross(Vec3::Up(), forward);
  Vec3 direction = (forward * stick.y + right * stick.x).Normalized();
  Vec3 v = direction * (speed * magnitude);
  // The vertical speed is passed through, so steering does not cancel a fall.
  body->SetVelocity({v.x, body->velocity().y, v.z});
  TurnTowards(direction);
}

void JoystickMotor::OnDisable() {
  if (RigidBody* body = GetComponent<RigidBody>(); body && !body->isKinematic()) Stop(*body);
}

void JoystickMotor::Stop(RigidBody& body) {
  body.SetVelocity({0, body.velocity().y, 0});
}

void JoystickMotor::TurnTowards(const Vec3& direction) {
  Vec3 facing = node().forward();
  facing.y = 0;
  facing = facing.Normalized();
  if (facing != Vec3::Zero() && Dot(facing, direction) > 1 - 1e-7f) return;
  // At 720 degrees per second, a step of 0.02 s allows 14.4 degrees.
  float maxRadians = turnSpeed * kDegToRad * world().time().fixedDeltaTime;
  // A node pointing straight up or down has no level heading to turn from, so it takes the
  // direction at once.
  Vec3 turned =
      facing == Vec3::Zero() ? direction : RotateTowards(facing, direction, maxRadians, 0);
  node().SetRotation(Quat::LookRotation(turned));
}

KALE_COMPONENT(JoystickMotor)
    .field("speed", &JoystickMotor::speed)
    .field("turnSpeed", &JoystickMotor::turnSpeed)
    .field("canMove", &JoystickMotor::canMove)
    .field("cameraNode", &JoystickMotor::cameraNode);

}  // namespace kale
