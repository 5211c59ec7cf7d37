// Rigid bodies: falling, resting, kinematic motion, constraints, explosions and the rule that a
// node moved by anything but physics carries its body along.
#include <gtest/gtest.h>

#include "engine/registry.h"
#include "tests/engine/physics/physics_fixture.h"

namespace kale::physics_test {
namespace {

// The builder's height hold: every frame step puts the node back at height 1.
class TestHeightHold : public Component {
 public:
  void OnFrame() override {
    Vec3 p = node().position();
    node().SetPosition({p.x, 1, p.z});
  }
};
KALE_COMPONENT(TestHeightHold);

GameObject& MakeBody(World& world, const std::string& name, const Vec3& position,
                     bool gravity = false) {
  return MakeBox(world, name, {position, Vec3::One(), false, BodyKind::Dynamic, gravity});
}

struct RestCase {
  const char* name;
  std::function<void(GameObject&)> addShape;
  float restHeight;  // of the node, over ground whose top is at 0
};

void PrintTo(const RestCase& c, std::ostream* os) {
  *os << c.name;
}

class Resting : public ::testing::TestWithParam<RestCase> {};

TEST_P(Resting, BodyFallsUnderGravityAndComesToRestExactlyOnStaticGround) {
  World world;
  MakeGround(world);
  GameObject& o = world.CreateObject("Falling");
  o.node().SetPosition({0, 3, 0});
  GetParam().addShape(o);
  auto& body = o.AddComponent<RigidBody>();
  body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;

  Step(world, 10);
  // Ten steps of 0.02 s: the speed of 0.2 s of free fall; the node went down with it.
  EXPECT_NEAR(body.velocity().y, -9.81f * 0.2f, 1e-4f);
  EXPECT_LT(o.node().position().y, 2.85f);

  Step(world, 150);
  EXPECT_NEAR(o.node().position().y, GetParam().restHeight, 2e-3f);
  EXPECT_EQ(body.velocity(), Vec3::Zero());
  EXPECT_EQ(body.angularVelocity(), Vec3::Zero());
  Vec3 rested = o.node().position();
  Step(world, 50);
  EXPECT_EQ(o.node().position(), rested) << "a body at rest does not creep";
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, Resting,
    ::testing::Values(
        RestCase{"Box",
                 [](GameObject& o) {
                   o.AddComponent<BoxCollider>().SetSize({1, 2, 1});
                 },
                 1.0f},
        RestCase{"Sphere", [](GameObject& o) { o.AddComponent<SphereCollider>().SetRadius(0.25f); },
                 0.25f},
        RestCase{"StandingCapsule",
                 [](GameObject& o) { o.AddComponent<CapsuleCollider>().SetHeight(1.8f); }, 0.9f},
        RestCase{"LyingCapsule",
                 [](GameObject& o) {
                   auto& c = o.AddComponent<CapsuleCollider>();
                   c.SetDirection(CapsuleDirection::Z);
                   c.SetRadius(0.3f);
                 },
                 0.3f},
        RestCase{"ScaledBoxOnChild",
                 [](GameObject& o) {
                   // The body's only collider sits on a scaled child below its node.
                   GameObject& child = o.world().CreateObject("Feet", &o);
                   child.node().SetLocalPosition({0, -1, 0});
                   child.node().SetLocalScale({1, 0.5f, 1});
                   child.AddComponent<BoxCollider>();
                 },
                 1.25f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bodies, BodyWithoutGravityStaysExactlyWhereItIs) {
  World world;
  GameObject& o = MakeBody(world, "Floating", {1, 2, 3});
  Step(world, 50);
  EXPECT_EQ(o.node().position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(Body(o).velocity(), Vec3::Zero());
}

TEST(Bodies, RestingBodyFallsWhenTheGroundIsSwitchedOff) {
  World world;
  GameObject& ground = MakeGround(world);
  GameObject& o = MakeBody(world, "Builder", {0, 0.5f, 0}, true);
  Step(world, 200);  // long past any time a body might be put to sleep
  ASSERT_EQ(Body(o).velocity(), Vec3::Zero());
  ground.GetComponent<MeshCollider>()->SetEnabled(false);
  Step(world, 25);
  EXPECT_LT(o.node().position().y, -0.5f);
  EXPECT_LT(Body(o).velocity().y, -4.0f);
}

TEST(Bodies, KinematicBodyIsMovedByItsNodeAndPushesDynamicBodies) {
  World world;
  GameObject& pusher =
      MakeBox(world, "Pusher", {{-3, 0, 0}, Vec3::One(), false, BodyKind::Kinematic, true});
  GameObject& crate = MakeBody(world, "Crate", {0, 0, 0});
  for (int i = 1; i <= 30; ++i) {
    Vec3 at{-3 + 0.1f * float(i), 0, 0};
    pusher.node().SetPosition(at);
    Step(world);
    ASSERT_EQ(pusher.node().position(), at) << "physics never moves a kinematic node";
    ASSERT_EQ(Body(pusher).velocity(), Vec3::Zero()) << "a kinematic body reads zero";
  }
  EXPECT_GT(crate.node().position().x, 0.9f) << "pushed ahead of the pusher";
  EXPECT_GT(Body(crate).velocity().x, 0.0f);
}

// In a crowd of kinematic bodies that move every step, each one still pushes the dynamic bodies
// it runs into, one at a time or two met in the same step, however many of the others moved
// before it in that step.
TEST(Bodies, KinematicCrowdPushesEveryDynamicBodyItMeets) {
  World world;
  std::vector<GameObject*> walkers;
  for (int i = 0; i < 40; ++i)
    walkers.push_back(&MakeBox(
        world, "Walker",
        {{-6, 0, 3 + 1.5f * float(i % 8)}, Vec3::One(), false, BodyKind::Kinematic, false}));
  GameObject& single =
      MakeBox(world, "Single", {{-3, 0, 0}, Vec3::One(), false, BodyKind::Kinematic, false});
  GameObject& wide =
      MakeBox(world, "Wide", {{-3, 0, -4}, {1, 1, 2.5f}, false, BodyKind::Kinematic, false});
  GameObject& crate = MakeBody(world, "Crate", {0, 0, 0});
  GameObject& left = MakeBody(world, "Left", {0, 0, -3.4f});
  GameObject& right = MakeBody(world, "Right", {0, 0, -4.6f});
  for (int i = 1; i <= 30; ++i) {
    for (size_t k = 0; k < walkers.size(); ++k)
      walkers[k]->node().SetPosition(
          {-6 + 0.1f * float(i) + 0.01f * float(k), 0, 3 + 1.5f * float(k % 8)});
    single.node().SetPosition({-3 + 0.1f * float(i), 0, 0});
    wide.node().SetPosition({-3 + 0.1f * float(i), 0, -4});
    Step(world);
  }
  for (GameObject* o : {&crate, &left, &right}) {
    EXPECT_GT(o->node().position().x, 0.9f) << o->name() << " pushed ahead of its pusher";
    EXPECT_GT(Body(*o).velocity().x, 0.0f) << o->name();
  }
}

// A kinematic body that shoved a crate away at speed and then stopped gives nothing of that
// speed to a box that lands on it later: it pushes only by how it moves now.
TEST(Bodies, KinematicBodyThatStoppedGivesNoSpeedToWhatLandsOnIt) {
  World world;
  GameObject& pusher =
      MakeBox(world, "Pusher", {{-3, 0, 0}, {1, 1, 4}, false, BodyKind::Kinematic, false});
  GameObject& crate = MakeBody(world, "Crate", {0, 0, 0});
  for (int i = 1; i <= 12; ++i) {
    pusher.node().SetPosition({-3 + 0.25f * float(i), 0, 0});
    Step(world);
  }
  ASSERT_GT(Body(crate).velocity().x, 5.0f) << "shoved away";
  Step(world, 10);
  ASSERT_GT(crate.node().position().x, 2.0f) << "clear of the pusher";
  GameObject& box =
      MakeBox(world, "Box", {{0, 1.6f, 0}, {0.5f, 0.5f, 0.5f}, false, BodyKind::Dynamic, true});
  Step(world, 60);
  EXPECT_NEAR(box.node().position().x, 0, 0.01f) << "it lies where it landed";
  EXPECT_NEAR(box.node().position().y, 0.75f, 0.01f);
  EXPECT_EQ(Body(box).velocity(), Vec3::Zero());
}

TEST(Bodies, KinematicBodyIgnoresVelocityAndImpulsesAndStartsAtRestWhenReleased) {
  World world;
  GameObject& brick = MakeBox(world, "Brick", {{0, 5, 0}, Vec3::One(), false, BodyKind::Kinematic});
  Body(brick).SetVelocity({1, 0, 0});
  Body(brick).AddExplosionForce(10, {0, 4, 0}, 5);
  Step(world, 5);
  EXPECT_EQ(brick.node().position(), (Vec3{0, 5, 0}));

  // A knocked-off castle brick: released and blown away in one go.
  Body(brick).SetKinematic(false);
  EXPECT_EQ(Body(brick).velocity(), Vec3::Zero());
  Body(brick).AddExplosionForce(10, {0, 4, 0}, 5);
  EXPECT_NEAR(Body(brick).velocity().y, 8.0f, 1e-5f);
  Step(world);
  EXPECT_NEAR(brick.node().position().y, 5 + 8.0f * kFixedStep, 1e-4f);
}

struct ConstraintCase {
  const char* name;
  std::function<void(RigidBody&)> setUp;
  std::function<void(const GameObject&, const Vec3& startPosition, const Quat& startRotation)>
      check;
};

void PrintTo(const ConstraintCase& c, std::ostream* os) {
  *os << c.name;
}

class Constraints : public ::testing::TestWithParam<ConstraintCase> {};

TEST_P(Constraints, FrozenAxesHold) {
  World world;
  GameObject& o = MakeBody(world, "Held", {0, 2, 0}, true);
  o.node().SetEulerAngles({0, 0, 30});
  GetParam().setUp(Body(o));
  Vec3 start = o.node().position();
  Quat startRotation = o.node().rotation();
  Step(world, 40);
  GetParam().check(o, start, startRotation);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, Constraints,
    ::testing::Values(
        ConstraintCase{"HeightAgainstGravity",
                       [](RigidBody& b) {
                         b.freezePositionY = true;
                         b.SetVelocity({1, 0, 0});
                       },
                       [](const GameObject& o, const Vec3& start, const Quat&) {
                         EXPECT_EQ(o.node().position().y, start.y);
                         EXPECT_NEAR(o.node().position().x, 0.8f, 1e-4f);
                         EXPECT_EQ(o.GetComponent<RigidBody>()->velocity().y, 0.0f);
                       }},
        ConstraintCase{"SidewaysAgainstAPush",
                       [](RigidBody& b) {
                         b.useGravity = false;
                         b.freezePositionX = true;
                         b.SetVelocity({3, 0, 2});
                       },
                       [](const GameObject& o, const Vec3& start, const Quat&) {
                         EXPECT_EQ(o.node().position().x, start.x);
                         EXPECT_NEAR(o.node().position().z, 1.6f, 1e-4f);
                         EXPECT_EQ(o.GetComponent<RigidBody>()->velocity().x, 0.0f);
                       }},
        ConstraintCase{"RotationAgainstASpin",
                       [](RigidBody& b) {
                         b.useGravity = false;
                         b.freezeRotationX = b.freezeRotationY = b.freezeRotationZ = true;
                         b.SetAngularVelocity({0, 5, 3});
                       },
                       [](const GameObject& o, const Vec3&, const Quat& startRotation) {
                         EXPECT_EQ(o.node().rotation(), startRotation);
                         EXPECT_EQ(o.GetComponent<RigidBody>()->angularVelocity(), Vec3::Zero());
                       }},
        ConstraintCase{"OnlyTheFrozenRotationAxis",
                       [](RigidBody& b) {
                         b.useGravity = false;
                         b.freezeRotationX = b.freezeRotationZ = true;
                         b.SetAngularVelocity({4, 2, 4});
                       },
                       [](const GameObject& o, const Vec3&, const Quat& startRotation) {
                         EXPECT_EQ(o.GetComponent<RigidBody>()->angularVelocity().x, 0.0f);
                         EXPECT_EQ(o.GetComponent<RigidBody>()->angularVelocity().z, 0.0f);
                         EXPECT_NEAR(Angle(o.node().rotation(), startRotation),
                                     2 * 0.8f * kRadToDeg, 0.5f);
                       }},
        ConstraintCase{"NothingOnceReleased",
                       [](RigidBody& b) {
                         b.freezePositionY = true;
                         b.ReleaseConstraints();
                       },
                       [](const GameObject& o, const Vec3& start, const Quat&) {
                         EXPECT_LT(o.node().position().y, start.y - 2);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExplosionCase {
  const char* name;
  Vec3 bodyAt;
  float upwardsModifier;
  Vec3 velocity;  // force 10 from the origin, radius 4, on a body of 2 kg
};

void PrintTo(const ExplosionCase& c, std::ostream* os) {
  *os << c.name;
}

class Explosions : public ::testing::TestWithParam<ExplosionCase> {};

TEST_P(Explosions, PushAwayFromTheCentreFallingOffLinearlyToTheRadius) {
  const ExplosionCase& c = GetParam();
  World world;
  GameObject& brick = MakeBody(world, "Brick", c.bodyAt);
  Body(brick).mass = 2;
  Body(brick).AddExplosionForce(10, Vec3::Zero(), 4, c.upwardsModifier);
  Vec3 v = Body(brick).velocity();
  EXPECT_NEAR(v.x, c.velocity.x, 1e-5f);
  EXPECT_NEAR(v.y, c.velocity.y, 1e-5f);
  EXPECT_NEAR(v.z, c.velocity.z, 1e-5f);
  Step(world);
  Vec3 moved = brick.node().position() - c.bodyAt;
  EXPECT_NEAR(moved.x, c.velocity.x * kFixedStep, 1e-5f);
  EXPECT_NEAR(moved.y, c.velocity.y * kFixedStep, 1e-5f);
  EXPECT_NEAR(moved.z, c.velocity.z * kFixedStep, 1e-5f);
}

// Full strength would be 10 N s on 2 kg: 5 m/s.
INSTANTIATE_TEST_SUITE_P(
    Bodies, Explosions,
    ::testing::Values(ExplosionCase{"QuarterRadius", {1, 0, 0}, 0, {3.75f, 0, 0}},
                      ExplosionCase{"HalfRadiusHalfTheImpulse", {0, 0, -2}, 0, {0, 0, -2.5f}},
                      ExplosionCase{"AtTheRadiusNothing", {0, 4, 0}, 0, {0, 0, 0}},
                      ExplosionCase{"BeyondTheRadiusNothing", {6, 0, 0}, 0, {0, 0, 0}},
                      // Lowered by 2 the centre sits at (0, -2, 0): the push leans up at 45
                      // degrees, while the falloff still counts from the true centre.
                      ExplosionCase{
                          "UpwardsModifierLifts", {2, 0, 0}, 2, {1.7677670f, 1.7677670f, 0}},
                      ExplosionCase{"RightOnTheCentreStraightUp", {0, 0, 0}, 0, {0, 5, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bodies, NodeMovedByGameCodeCarriesTheBodyAndKeepsItsVelocity) {
  World world;
  GameObject& o = MakeBody(world, "Runner", {0, 1, 0});
  Body(o).SetVelocity({2, 0, 0});
  Step(world);
  o.node().SetPosition({10, 5, 0});
  o.node().SetEulerAngles({0, 90, 0});
  Step(world);
  EXPECT_NEAR(o.node().position().x, 10 + 2 * kFixedStep, 1e-5f);
  EXPECT_EQ(o.node().position().y, 5.0f);
  EXPECT_LT(Angle(o.node().rotation(), Quat::Euler(0, 90, 0)), 1e-2f);
  EXPECT_EQ(Body(o).velocity(), (Vec3{2, 0, 0}));
}

TEST(Bodies, HeightHeldByGameCodeEveryFrameKeepsTheBodyRunning) {
  World world;
  GameObject& o = MakeBody(world, "Builder", {0, 1, 0}, true);
  o.AddComponent<TestHeightHold>();
  Body(o).SetVelocity({3, 0, 0});
  for (int frame = 0; frame < 36; ++frame) {
    world.Tick(1.0 / 60);
    ASSERT_EQ(o.node().position().y, 1.0f);
  }
  EXPECT_NEAR(o.node().position().x, 3 * 0.6f, 0.061f);
  EXPECT_EQ(Body(o).velocity().x, 3.0f);
}

// A kinematic body left still sleeps; whatever of it moves or changes afterwards must wake it:
// its node, a child collider moved inside it, or its switch to dynamic.
struct WakeCase {
  const char* name;
  // Called once before each of 30 steps, after the body has slept.
  std::function<void(GameObject& body, GameObject& part, int step)> act;
  bool falls;  // the body falls rather than pushes the crate
};

void PrintTo(const WakeCase& c, std::ostream* os) {
  *os << c.name;
}

class Waking : public ::testing::TestWithParam<WakeCase> {};

TEST_P(Waking, SleepingKinematicBodyWakesForWhatChanges) {
  const WakeCase& c = GetParam();
  World world;
  GameObject& body = MakeBox(world, "Body",
                             {{-3, 0, 0},
                              Vec3::One(),
                              false,
                              BodyKind::Kinematic,
                              /*gravity=*/true});
  GameObject& part =
      MakeBox(world, "Part", {{-3, 0, 2}, Vec3::One(), false, BodyKind::None, false, &body});
  GameObject& crate = MakeBody(world, "Crate", {0, 0, 2});
  Step(world, 20);  // long past the two still steps that put it to sleep
  ASSERT_EQ(crate.node().position(), (Vec3{0, 0, 2}));
  for (int i = 1; i <= 30; ++i) {
    c.act(body, part, i);
    Step(world);
  }
  if (c.falls) {
    EXPECT_LT(body.node().position().y, -1.0f);
  } else {
    EXPECT_GT(crate.node().position().x, 0.9f) << "pushed ahead of the part";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, Waking,
    ::testing::Values(WakeCase{"NodeMoved",
                               [](GameObject& body, GameObject&, int i) {
                                 body.node().SetPosition({-3 + 0.1f * float(i), 0, 0});
                               },
                               false},
                      WakeCase{"ChildMovedInside",
                               [](GameObject&, GameObject& part, int i) {
                                 part.node().SetLocalPosition({0.1f * float(i), 0, 2});
                               },
                               false},
                      WakeCase{
                          "CarriedByANewParent",
                          [](GameObject& body, GameObject&, int i) {
                            World& w = body.world();
                            if (i == 1) body.node().SetParent(&w.CreateObject("Carrier"), false);
                            w.FindByName("Carrier")->node().SetPosition({0.1f * float(i), 0, 0});
                          },
                          false},
                      WakeCase{"SwitchedToDynamic",
                               [](GameObject& body, GameObject&, int i) {
                                 if (i == 1) Body(body).SetKinematic(false);
                               },
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// A kinematic body with nothing solid is left alone by the steps wherever its node goes; its
// switch to dynamic must still be seen, and it falls from where its node stands by then.
TEST(Bodies, KinematicBodyWithNothingSolidSwitchedToDynamicFallsFromWhereItWalked) {
  World world;
  GameObject& body =
      MakeBox(world, "Body", {{-3, 2, 0}, Vec3::One(), true, BodyKind::Kinematic, true});
  for (int i = 1; i <= 30; ++i) {
    body.node().SetPosition({-3 + 0.2f * float(i), 2, 0});
    Step(world);
  }
  Vec3 walked = body.node().position();
  Body(body).SetKinematic(false);
  Step(world, 30);
  EXPECT_EQ(body.node().position().x, walked.x);
  EXPECT_LT(body.node().position().y, 1.0f);
  EXPECT_LT(Body(body).velocity().y, -4.0f);
}

// A collider's body is the nearest one above it, however late that body comes or goes.
TEST(Bodies, BodyAddedAboveRestingCollidersCarriesThemAndTheyStayWhenItGoes) {
  World world;
  MakeGround(world);
  GameObject& crate = world.CreateObject("Crate");
  crate.node().SetPosition({0, 2, 0});
  GameObject& lid = world.CreateObject("Lid", &crate);
  MakeBox(world, "Box", {{0, 2, 0}, Vec3::One(), false, BodyKind::None, false, &lid});
  Step(world, 10);  // a static box by now, resting in the air
  auto& body = crate.AddComponent<RigidBody>();
  Step(world, 120);
  // Its box is part of it: it lands on the ground instead of falling through.
  EXPECT_NEAR(crate.node().position().y, 0.5f, 0.01f);
  EXPECT_EQ(body.velocity(), Vec3::Zero());
  // Without the body the box is static again and holds a body dropped on it.
  body.SetEnabled(false);
  GameObject& brick = MakeBody(world, "Brick", {0, 3, 0}, true);
  Step(world, 120);
  EXPECT_NEAR(brick.node().position().y, 1.5f, 0.01f);
}

TEST(Bodies, SameSceneGivesTheSameResults) {
  auto run = [] {
    World world;
    MakeGround(world);
    std::vector<Vec3> out;
    std::vector<GameObject*> bricks;
    for (int i = 0; i < 6; ++i) {
      GameObject& b =
          MakeBody(world, "Brick", {0.3f * float(i), 1 + 1.1f * float(i), 0.1f * float(i)}, true);
      b.node().SetEulerAngles({10.0f * float(i), 20, 5});
      bricks.push_back(&b);
    }
    Body(*bricks[0]).AddExplosionForce(30, {0, 0, 0}, 10, 1);
    Step(world, 120);
    for (GameObject* b : bricks) {
      out.push_back(b->node().position());
      out.push_back(b->node().eulerAngles());
    }
    return out;
  };
  std::vector<Vec3> first = run();
  std::vector<Vec3> second = run();
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i], second[i]) << i;
}

}  // namespace
}  // namespace kale::physics_test

namespace kale::physics_test {
namespace {

// Many bodies switched off in a scattered order, some of them back on: each body left on still
// falls and lands, each one off stays where it was.
TEST(Bodies, ManySwitchedOffInAnyOrderLeaveTheRestMoving) {
  World world;
  MakeGround(world);
  constexpr int kCount = 60;
  std::vector<GameObject*> boxes;
  for (int i = 0; i < kCount; ++i)
    boxes.push_back(&MakeBox(world, "Box" + std::to_string(i),
                             {{float(i % 10) * 2, 3, float(i / 10) * 2},
                              Vec3::One(),
                              false,
                              BodyKind::Dynamic,
                              /*gravity=*/true}));
  Step(world);
  std::vector<bool> on(kCount, true);
  for (int k = 0; k < kCount / 2; ++k) {
    int i = (k * 7 + 3) % kCount;
    Body(*boxes[size_t(i)]).SetEnabled(false);
    on[size_t(i)] = false;
  }
  for (int i = 0; i < kCount; i += 9)
    if (!on[size_t(i)]) {
      Body(*boxes[size_t(i)]).SetEnabled(true);
      on[size_t(i)] = true;
    }
  std::vector<float> heights;
  for (GameObject* box : boxes)
    heights.push_back(box->node().position().y);
  Step(world, 150);
  for (int i = 0; i < kCount; ++i) {
    float y = boxes[size_t(i)]->node().position().y;
    if (on[size_t(i)])
      EXPECT_NEAR(y, 0.5f, 0.01f) << boxes[size_t(i)]->name();
    else
      EXPECT_EQ(y, heights[size_t(i)]) << boxes[size_t(i)]->name();
  }
}

}  // namespace
}  // namespace kale::physics_test

namespace kale::physics_test {
namespace {

// A kinematic body whose colliders are all triggers pushes nothing, but its triggers still
// meet what they reach; the moment something of it turns solid it pushes, and when the last
// solid part goes it stops pushing.
struct SolidCase {
  const char* name;
  // Called once before each of 30 steps that carry the body through the crate.
  std::function<void(GameObject& body, GameObject& part, int step)> act;
  bool pushes;
};

void PrintTo(const SolidCase& c, std::ostream* os) {
  *os << c.name;
}

class TurningSolid : public ::testing::TestWithParam<SolidCase> {};

TEST_P(TurningSolid, KinematicBodyPushesOnlyWhileSomethingOfItIsSolid) {
  const SolidCase& c = GetParam();
  World world;
  GameObject& body =
      MakeBox(world, "Body", {{-3, 0, 0}, Vec3::One(), true, BodyKind::Kinematic, false});
  GameObject& part =
      MakeBox(world, "Part", {{-3, 0, 0}, {0.5f, 0.5f, 0.5f}, true, BodyKind::None, false, &body});
  GameObject& crate = MakeBody(world, "Crate", {0, 0, 0});
  Step(world, 5);
  for (int i = 1; i <= 30; ++i) {
    c.act(body, part, i);
    body.node().SetPosition({-3 + 0.1f * float(i), 0, 0});
    Step(world);
  }
  if (c.pushes) {
    EXPECT_GT(crate.node().position().x, 0.5f) << "pushed ahead of the body";
  } else {
    EXPECT_EQ(crate.node().position(), Vec3::Zero()) << "nothing solid pushes nothing";
    EXPECT_FALSE(Recorder(crate).enters.empty()) << "the trigger still meets the crate";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, TurningSolid,
    ::testing::Values(SolidCase{"OnlyTriggers", [](GameObject&, GameObject&, int) {}, false},
                      SolidCase{"OwnColliderTurnsSolid",
                                [](GameObject& body, GameObject&, int i) {
                                  if (i == 2) body.GetComponent<BoxCollider>()->SetTrigger(false);
                                },
                                true},
                      SolidCase{"ChildTurnsSolid",
                                [](GameObject&, GameObject& part, int i) {
                                  if (i == 2) part.GetComponent<BoxCollider>()->SetTrigger(false);
                                },
                                true},
                      SolidCase{"SolidChildAdded",
                                [](GameObject& body, GameObject&, int i) {
                                  if (i == 2)
                                    MakeBox(body.world(), "Added",
                                            {body.node().position(), Vec3::One(), false,
                                             BodyKind::None, false, &body});
                                },
                                true},
                      SolidCase{"SolidTurnsBackToATrigger",
                                [](GameObject& body, GameObject&, int i) {
                                  auto& box = *body.GetComponent<BoxCollider>();
                                  if (i == 1) box.SetTrigger(false);
                                  if (i == 2) box.SetTrigger(true);
                                },
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kale::physics_test
