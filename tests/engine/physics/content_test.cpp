// Physics components are authored in content files like any other component.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content.h"
#include "tests/engine/physics/physics_fixture.h"

namespace kale::physics_test {
namespace {

// Scenes here reach the physics code through the content loader instead of through calls. The
// first test parses this level, copies it into a world, checks the parsed fields and then steps
// physics until the builder has landed and walked into the pad. The second feeds the loader a bad
// enum value and reads its error text. The third writes a scene file and loads it twice into one
// world, so the physics counts show whether the first load was cleared.
constexpr const char* kLevel = R"({"objects": [{
  "name": "Level",
  "children": [
    {"id": "cam", "name": "Main Camera", "rotation": [0, 90, 0]},
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "MeshCollider", "size": [20, 1, 20]}]},
    {"name": "Pad", "position": [3, 0.5, 0],
     "components": [{"type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0.5, 0], "isTrigger": true},
                    {"type": "EnterRecorder"}]},
    {"name": "Builder", "position": [0, 2, 0],
     "components": [
       {"type": "RigidBody", "mass": 70, "useGravity": true, "freezeRotationX": true,
        "freezeRotationY": true, "freezeRotationZ": true},
       {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.1, 0]},
       {"type": "SphereCollider", "radius": 0.2, "center": [0, 1.5, 0], "isTrigger": true},
       {"type": "JoystickMotor", "speed": 4, "turnSpeed": 360, "canMove": true, "cameraNode": "@cam"},
       {"type": "EnterRecorder"}]}
  ]}]})";

TEST(PhysicsContent, AuthoredBuilderFallsWalksAndReachesItsPad) {
  World world;
  auto loaded = world.content().LoadText(kLevel, "level.json");
  ASSERT_TRUE(loaded.value) << loaded.error;
  world.Copy(loaded.value);
  GameObject& builder = *world.FindByName("Builder");
  GameObject& pad = *world.FindByName("Pad");
  auto& capsule = *builder.GetComponent<CapsuleCollider>();
  EXPECT_EQ(capsule.center(), (Vec3{0, 0.1f, 0}));
  EXPECT_FALSE(capsule.isTrigger());
  EXPECT_TRUE(builder.GetComponent<SphereCollider>()->isTrigger());
  EXPECT_EQ(builder.GetComponent<RigidBody>()->mass, 70.0f);
  // The level writes "@cam", which is the id of the camera object and not its name. The motor must
  // end up holding a reference to that very object in the copied scene.
  EXPECT_EQ(builder.GetComponent<JoystickMotor>()->cameraNode,
            world.FindByName("Main Camera")->ref());

  // The capsule's lowest point lies 0.1 - 0.9 = -0.8 from the node, so the builder dropped from y
  // = 2 comes to rest at y = 0.8 on the plate's top face at y = 0.
  Step(world, 100);
  EXPECT_NEAR(builder.node().position().y, 0.8f, 3e-3f) << "stands on the ground: 0.9 - 0.1";
  EXPECT_TRUE(Recorder(pad).enters.empty());

  // The camera faces +x, so the stick's up walks the builder to the pad.
  world.input().SetJoystick({0, 1});
  // The pad's trigger spans x 2.5 to 3.5, so the capsule of radius 0.4 touches it at x = 2.1. At
  // speed 4, 40 steps of 0.02 s cover up to 3.2 m. The builder's own trigger sphere has its lowest
  // point at 0.8 + 1.5 - 0.2 = 2.1, above the pad's top at 1.5, so it adds no second enter.
  Step(world, 40);
  ASSERT_EQ(Recorder(builder).enters.size(), 1u);
  EXPECT_EQ(Recorder(builder).enters[0].other, pad.ref());
  EXPECT_EQ(Recorder(pad).enters.size(), 1u) << "the solid capsule reaches the pad";
}

TEST(PhysicsContent, UnknownCapsuleDirectionIsRefusedWithTheField) {
  World world;
  auto loaded = world.content().LoadText(
      R"({"objects": [{"name": "Pole", "components": [{"type": "CapsuleCollider", "direction": "W"}]}]})",
      "pole.json");
  // A refused file yields no value at all, and the message has to name both the field and the file
  // so that an author can find the mistake.
  EXPECT_FALSE(loaded.value);
  EXPECT_NE(loaded.error.find("direction"), std::string::npos) << loaded.error;
  EXPECT_NE(loaded.error.find("pole.json"), std::string::npos) << loaded.error;
}

TEST(PhysicsContent, ReplacedSceneLeavesNoBodiesOrOverlapsBehind) {
  auto file = std::filesystem::path(::testing::TempDir()) / "physics_scene.json";
  std::ofstream(file) << R"({"objects": [
    {"name": "Base", "components": [{"type": "BoxCollider", "size": [2, 2, 2]}, {"type": "EnterRecorder"}]},
    {"name": "Soldier", "position": [0, 1.2, 0],
     "components": [{"type": "RigidBody", "isKinematic": true},
                    {"type": "BoxCollider", "isTrigger": true}]}]})";
  World world;
  world.SetSceneFile("arena", file);
  // Both passes load the same scene into the same world. Anything left from the first pass would
  // show in the second as two bodies, four colliders or another overlap.
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(world.LoadSceneNow("arena"));
    Step(world, 3);
    PhysicsWorld& physics = world.GetService<PhysicsWorld>();
    EXPECT_EQ(physics.bodyCount(), 1);
    EXPECT_EQ(physics.colliderCount(), 2);
    EXPECT_EQ(physics.overlapCount(), 1);
    EXPECT_EQ(Recorder(*world.FindByName("Base")).enters.size(), 1u) << "load " << load;
  }
}

}  // namespace
}  // namespace kale::physics_test
