#pragma once

#include "engine/component.h"

namespace kale {

// Moves and turns a prop towards a target again and again, jumping back to where it started
// each time it gets there.
class PropMovementScript : public Component {
 public:
  float TrahsHold = 0;
  bool isMoving = false;
  Vec3 targetPosition;
  float speed = 0;
  bool isRotating = false;
  Vec3 targetRotation;
  float speedRotation = 0;
  Vec3 startPosition;
  Vec3 startRotation;

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // Each axis closer than the threshold (strictly).
  bool Arrived(const Vec3& a, const Vec3& b) const;
};

}  // namespace kale
