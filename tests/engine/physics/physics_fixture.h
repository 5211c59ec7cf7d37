// Small scenes for the physics tests: boxes and bodies built in code on a real World.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/joystick_motor.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/world.h"

namespace kale::physics_test {

// Keeps every trigger enter its object hears; `onEnter` lets a test act inside the handler.
class EnterRecorder : public Component {
 public:
  std::vector<Contact> enters;
  std::function<void(EnterRecorder&, const Contact&)> onEnter;

  void OnTriggerEnter(const Contact& contact) override {
    enters.push_back(contact);
    if (onEnter) onEnter(*this, contact);
  }
};

enum class BodyKind { None, Kinematic, Dynamic };

struct BoxOptions {
  Vec3 position;
  Vec3 size = Vec3::One();
  bool trigger = false;
  BodyKind body = BodyKind::None;
  bool gravity = false;
  GameObject* parent = nullptr;
};

// An object with a box collider, optionally a rigid body, and an EnterRecorder.
GameObject& MakeBox(World& world, const std::string& name, const BoxOptions& options);

inline EnterRecorder& Recorder(GameObject& o) {
  return *o.GetComponent<EnterRecorder>();
}
inline RigidBody& Body(GameObject& o) {
  return *o.GetComponent<RigidBody>();
}

// Runs frames of 1/60 s until `steps` physics steps have run (a frame may run none).
void Step(World& world, int steps = 1);

// A static ground plate whose top face is at y = 0.
GameObject& MakeGround(World& world);

}  // namespace kale::physics_test
