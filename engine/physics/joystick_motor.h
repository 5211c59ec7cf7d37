// The touch-joystick character motor: every physics step it steers the rigid body on its object
// over the ground, relative to a camera's heading, and turns the character to face its way.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"

namespace kale {

class RigidBody;

class JoystickMotor : public Component {
 public:
  float speed = 5;        // metres per second at full stick
  float turnSpeed = 720;  // degrees per second
  bool canMove = false;   // a character stays put until the match lets it go
  ObjectRef cameraNode;   // the stick's up is this node's heading; none means world forward

  void SetCanMove(bool value) { canMove = value; }
  void SetCameraNode(ObjectRef node) { cameraNode = node; }

  void OnPhysicsStep() override;
  // Switching the motor off stops the character where it is.
  void OnDisable() override;

 private:
  void Stop(RigidBody& body);
  void TurnTowards(const Vec3& direction);
  bool reportedNoBody_ = false;
};

}  // namespace kale
