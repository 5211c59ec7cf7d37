/*
 * Runs two independent loops, one for position and one for rotation, each with its own switch,
 * speed and target. The start pose is recorded at the first frame, and a loop returns to it when
 * the next step would come within the shared threshold of the target.
 */
#include "scenery/prop_movement_script.h"

#include <cmath>

#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

namespace {
// The smallest threshold that still catches a prop stepping past its target at play speeds.
constexpr float kMinThreshold = 0.15f;
}  // namespace

void PropMovementScript::OnFirstFrame() {
  // The position is kept in world space and the angles in local space, matching what OnFrame reads
  // and writes.
  startPosition = node().position();
  startRotation = node().localEulerAngles();
  // A larger authored threshold is kept; a smaller one, the default 0 included, is raised.
  if (TrahsHold < kMinThreshold) TrahsHold = kMinThreshold;
}

bool PropMovementScript::Arrived(const Vec3& a, const Vec3& b) const {
  return std::abs(a.x - b.x) < TrahsHold && std::abs(a.y - b.y) < TrahsHold &&
         std::abs(a.z - b.z) < TrahsHold;
}

void PropMovementScript::OnFrame() {
  float dt = world().time().deltaTime;
  if (isMoving) {
    Vec3 p = MoveTowards(node().position(), targetPosition, speed * dt);
    // The step is tested before it is applied, so the arriving frame already shows the prop at its
    // start. With a threshold of 0.15, being 0.1 away on each axis counts as arrived.
    node().SetPosition(Arrived(p, targetPosition) ? startPosition : p);
  }
  if (isRotating) {
    Vec3 e = RotateTowards(node().localEulerAngles(), targetRotation, speedRotation * dt, 1.0f);
    node().SetLocalEulerAngles(Arrived(e, targetRotation) ? startRotation : e);
  }
}

KALE_COMPONENT(PropMovementScript)
    .field("TrahsHold", &PropMovementScript::TrahsHold)
    .field("isMoving", &PropMovementScript::isMoving)
    .field("targetPosition", &PropMovementScript::targetPosition)
    .field("speed", &PropMovementScript::speed)
    .field("isRotating", &PropMovementScript::isRotating)
    .field("targetRotation", &PropMovementScript::targetRotation)
    .field("speedRotation", &PropMovementScript::speedRotation)
    .field("startPosition", &PropMovementScript::startPosition)
    .field("startRotation", &PropMovementScript::startRotation);

}  // namespace kale
