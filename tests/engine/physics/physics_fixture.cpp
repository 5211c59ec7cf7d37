/*
 * Builds the boxes and the ground that the physics tests share, and advances a world by physics
 * steps instead of frames. Each box gets a recorder, so Recorder() can dereference its lookup
 * without a check.
 */
#include "tests/engine/physics/physics_fixture.h"

#include "engine/registry.h"

namespace kale::physics_test {

GameObject& MakeBox(World& world, const std::string& name, const BoxOptions& options) {
  GameObject& o = world.CreateObject(name, options.parent);
  o.node().SetPosition(options.position);
  auto& box = o.AddComponent<BoxCollider>();
  box.SetSize(options.size);
  box.SetTrigger(options.trigger);
  if (options.body != BodyKind::None) {
    auto& body = o.AddComponent<RigidBody>();
    body.SetKinematic(options.body == BodyKind::Kinematic);
    body.useGravity = options.gravity;
  }
  o.AddComponent<EnterRecorder>();
  return o;
}

void Step(World& world, int steps) {
  // A frame of 1/60 s is shorter than a step of 0.02 s, so five steps take about six frames. A
  // count of zero or less runs no frame.
  while (steps > 0) {
    world.Tick(1.0 / 60);
    steps -= world.time().physicsStepsThisFrame;
  }
}

GameObject& MakeGround(World& world) {
  GameObject& ground = world.CreateObject("Ground");
  ground.node().SetPosition({0, -0.5f, 0});
  ground.AddComponent<MeshCollider>().SetSize({40, 1, 40});
  return ground;
}

KALE_COMPONENT(EnterRecorder);

}  // namespace kale::physics_test
