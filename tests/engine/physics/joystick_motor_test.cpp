// The joystick motor steers its body relative to the camera's heading and stops it exactly.
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

namespace kale::physics_test {
namespace {

// The tests put a capsule with a rigid body and a joystick motor into a world, set the stick
// through the world's input and read the body's velocity and the node's pose after counted physics
// steps. This struct bundles the player's object, body and motor as plain pointers into that
// world, so it is valid only while the world lives. Parameterised cases cover steering with and
// without a camera, and ways of holding the motor still. Separate tests cover turning speed and an
// exact stop on the ground.
struct Player {
  GameObject* object;
  RigidBody* body;
  JoystickMotor* motor;
};

Player MakePlayer(World& world, bool gravity) {
  GameObject& o = world.CreateObject("Player");
  o.node().SetPosition({0, 1, 0});
  o.AddComponent<CapsuleCollider>();
  auto& body = o.AddComponent<RigidBody>();
  body.useGravity = gravity;
  // Contacts may not tip the capsule over. The motor still has to turn the node with all three
  // axes frozen, which the turning test relies on.
  body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
  auto& motor = o.AddComponent<JoystickMotor>();
  motor.canMove = true;
  return {&o, &body, &motor};
}

// When camera is false no camera object is made and cameraEuler goes unused. The velocity is the
// expected world velocity, with 5 as the length for a full stick.
struct SteerCase {
  const char* name;
  bool camera;
  Vec3 cameraEuler;
  Vec2 stick;
  Vec3 velocity;
};

void PrintTo(const SteerCase& c, std::ostream* os) {
  *os << c.name;
}

class Steering : public ::testing::TestWithParam<SteerCase> {};

TEST_P(Steering, StickSteersRelativeToTheCameraHeading) {
  const SteerCase& c = GetParam();
  World world;
  Player player = MakePlayer(world, false);
  if (c.camera) {
    GameObject& camera = world.CreateObject("Main Camera");
    camera.node().SetEulerAngles(c.cameraEuler);
    player.motor->SetCameraNode(camera.ref());
  }
  world.input().SetJoystick(c.stick);
  // One step passes before the start is taken, so the distance covers ten steps of steady motion:
  // at speed 5 that is 5 * 10 * 0.02 = 1 m.
  Step(world);
  Vec3 start = player.object->node().position();
  Step(world, 10);
  Vec3 v = player.body->velocity();
  EXPECT_NEAR(v.x, c.velocity.x, 1e-4f);
  EXPECT_NEAR(v.y, 0, 1e-6f);
  EXPECT_NEAR(v.z, c.velocity.z, 1e-4f);
  Vec3 moved = player.object->node().position() - start;
  EXPECT_NEAR(moved.x, c.velocity.x * 10 * kFixedStep, 1e-3f);
  EXPECT_NEAR(moved.z, c.velocity.z * 10 * kFixedStep, 1e-3f);
}

// A camera yaw of 90 degrees turns forward from +z to +x and right from +x to -z. Looking straight
// down leaves no horizontal forward, so the camera's up gives the heading, here -z. The stick (1,
// 1) is cut to length 1, which makes each part 5 / sqrt(2) = 3.5355.
INSTANTIATE_TEST_SUITE_P(
    JoystickMotor, Steering,
    ::testing::Values(
        SteerCase{"NoCameraUpIsWorldForward", false, {}, {0, 1}, {0, 0, 5}},
        SteerCase{"NoCameraRightIsWorldRight", false, {}, {1, 0}, {5, 0, 0}},
        SteerCase{"CameraTurnedRightUpFollowsIt", true, {0, 90, 0}, {0, 1}, {5, 0, 0}},
        SteerCase{"CameraTurnedRightRightIsBack", true, {0, 90, 0}, {1, 0}, {0, 0, -5}},
        SteerCase{"PitchedCameraStillSteersOnTheGround", true, {40, 90, 0}, {0, 1}, {5, 0, 0}},
        SteerCase{"CameraLookingStraightDownUsesItsUp", true, {90, 180, 0}, {0, 1}, {0, 0, -5}},
        SteerCase{"HalfStickHalfSpeed", true, {0, 90, 0}, {0, -0.5f}, {-2.5f, 0, 0}},
        SteerCase{"DiagonalIsFullSpeedAtMost", false, {}, {1, 1}, {3.5355339f, 0, 3.5355339f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JoystickMotor, TurnsTowardsTheStickAtTurnSpeed) {
  World world;
  Player player = MakePlayer(world, false);
  world.input().SetJoystick({1, 0});
  Step(world);
  Node& node = player.object->node();
  // One step turns 720 * 0.02 = 14.4 degrees. After seven the motor must have stopped at 90 and
  // not run on to 100.8.
  EXPECT_NEAR(Angle(node.rotation(), Quat::Identity()), 720 * kFixedStep, 0.01f);
  Step(world, 6);  // 7 steps turn 100.8 degrees, more than the quarter turn needed
  EXPECT_LT(Angle(node.rotation(), Quat::Euler(0, 90, 0)), 0.01f);
}

TEST(JoystickMotor, CentredStickStopsTheBodyExactlyOnTheGround) {
  World world;
  MakeGround(world);
  Player player = MakePlayer(world, true);
  // The body first settles on the ground. The 20 steps of walking then last 0.4 s and cover about
  // 2 m at speed 5, well past the 1 m guard.
  Step(world, 30);
  world.input().SetJoystick({0, 1});
  Step(world, 20);
  ASSERT_GT(player.object->node().position().z, 1.0f);

  world.input().SetJoystick({0, 0});
  Step(world);
  // Equality is exact on purpose: a tiny leftover speed would pass a tolerance and still let the
  // body creep over the next 30 steps.
  EXPECT_EQ(player.body->velocity(), Vec3::Zero());
  Vec3 stopped = player.object->node().position();
  Step(world, 30);
  EXPECT_EQ(player.object->node().position(), stopped);
  EXPECT_EQ(player.body->velocity(), Vec3::Zero());
}

struct HoldCase {
  const char* name;
  std::function<void(Player&)> hold;
};

void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

class Holding : public ::testing::TestWithParam<HoldCase> {};

// The stick stays pushed the whole time, so only the hold can stop the player. The pose is taken
// one step after the hold, and ten more steps must not change it.
TEST_P(Holding, HeldMotorLeavesTheBodyStill) {
  World world;
  Player player = MakePlayer(world, false);
  world.input().SetJoystick({0, 1});
  Step(world, 5);
  ASSERT_NE(player.body->velocity(), Vec3::Zero());
  GetParam().hold(player);
  Step(world);
  Vec3 held = player.object->node().position();
  Quat facing = player.object->node().rotation();
  Step(world, 10);
  EXPECT_EQ(player.body->velocity(), Vec3::Zero());
  EXPECT_EQ(player.object->node().position(), held);
  EXPECT_EQ(player.object->node().rotation(), facing);
}

INSTANTIATE_TEST_SUITE_P(
    JoystickMotor, Holding,
    ::testing::Values(HoldCase{"CanMoveCleared", [](Player& p) { p.motor->canMove = false; }},
                      HoldCase{"MotorSwitchedOff", [](Player& p) { p.motor->SetEnabled(false); }},
                      HoldCase{"BodyMadeKinematic",
                               [](Player& p) {
                                 p.body->SetKinematic(true);
                                 p.motor->SetCameraNode(p.object->ref());
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kale::physics_test
