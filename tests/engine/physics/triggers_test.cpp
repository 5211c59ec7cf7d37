// Trigger enters: once per beginning of an overlap, after the step in which it began, to both
// colliders' objects and to each collider's body owner.
#include <gtest/gtest.h>

#include "engine/registry.h"
#include "tests/engine/physics/physics_fixture.h"

namespace kale::physics_test {
namespace {

// Boxes with recorders are placed in a world, moved by hand and stepped, and the enters each
// recorder has kept are then counted. Since enters are delivered with a physics step, a test
// changes something, calls Step and only then looks. The first tests fix who hears an enter and
// which pairs report; later ones leave colliders at rest, far apart, disabled or destroyed and
// check that no meeting is lost or repeated. Counts add up over a whole test, so a later
// expectation includes the earlier enters. This helper makes an object with a recorder but no
// collider, which hears something only through a body of its own.
GameObject& Bare(World& world, const std::string& name, GameObject* parent = nullptr) {
  GameObject& o = world.CreateObject(name, parent);
  o.AddComponent<EnterRecorder>();
  return o;
}

// A kinematic soldier whose sword is a trigger two levels down: Soldier/Arm/Sword.
struct Soldier {
  GameObject* root;
  GameObject* arm;
  GameObject* sword;
};

// Only the root has a body, and the sword's collider belongs to it through the hierarchy. The
// sword is 1 long and centred 1 ahead of the arm, so its tip is 1.5 ahead of the root. The tests
// work out their gaps from that number.
Soldier MakeSoldier(World& world, const Vec3& position) {
  GameObject& root = Bare(world, "Soldier");
  root.node().SetPosition(position);
  root.AddComponent<RigidBody>().SetKinematic(true);
  GameObject& arm = Bare(world, "Arm", &root);
  GameObject& sword =
      MakeBox(world, "Sword", {{}, {0.2f, 0.2f, 1}, true, BodyKind::None, false, &arm});
  // MakeBox has already given the sword a world position at the origin. This local position
  // replaces it, so the sword follows the soldier wherever the root was placed.
  sword.node().SetLocalPosition({0, 0, 1});
  return {&root, &arm, &sword};
}

TEST(Triggers, EnterReachesBothSidesAndTheBodyOwnerOncePerOverlap) {
  World world;
  Soldier soldier = MakeSoldier(world, {-5, 0, 0});
  GameObject& base = MakeBox(world, "Base", {{0, 0, 0}, {2, 2, 2}});
  Step(world, 3);

  soldier.root->node().SetPosition({0, 0, -2.2f});  // the sword reaches 0.3 into the base
  // A frame of 1 ms is too short to fill a step here, and the assert below guards that. The sword
  // already lies inside the base, yet no enter may be heard until a step has run.
  world.Tick(0.001);
  ASSERT_EQ(world.time().physicsStepsThisFrame, 0);
  EXPECT_TRUE(Recorder(*soldier.sword).enters.empty()) << "nothing before a physics step";
  Step(world);

  ASSERT_EQ(Recorder(*soldier.sword).enters.size(), 1u);
  EXPECT_EQ(Recorder(*soldier.sword).enters[0].other, base.ref());
  EXPECT_EQ(Recorder(*soldier.sword).enters[0].otherCollider.TryGet(),
            base.GetComponent<BoxCollider>());
  // The root has no collider and hears the enter as the owner of the body. The base hears one
  // enter, not two, and it names the sword, whose collider touched it, and not the root.
  ASSERT_EQ(Recorder(*soldier.root).enters.size(), 1u);
  EXPECT_EQ(Recorder(*soldier.root).enters[0].other, base.ref());
  EXPECT_TRUE(Recorder(*soldier.arm).enters.empty()) << "only the collider and its body hear";
  ASSERT_EQ(Recorder(base).enters.size(), 1u);
  EXPECT_EQ(Recorder(base).enters[0].other, soldier.sword->ref());
  EXPECT_EQ(Recorder(base).enters[0].otherCollider.TryGet(),
            soldier.sword->GetComponent<BoxCollider>());

  Step(world, 10);
  EXPECT_EQ(Recorder(*soldier.sword).enters.size(), 1u) << "a lasting overlap enters once";

  // At z = -4 the tip is at -2.5, well short of the base's face at -1, so one step there ends the
  // overlap. Without that step the return would count as the same overlap and give no second
  // enter.
  soldier.root->node().SetPosition({0, 0, -4});
  Step(world);
  soldier.root->node().SetPosition({0, 0, -2.2f});
  Step(world);
  EXPECT_EQ(Recorder(*soldier.sword).enters.size(), 2u);
  EXPECT_EQ(Recorder(*soldier.root).enters.size(), 2u);
  EXPECT_EQ(Recorder(base).enters.size(), 2u);
}

struct PairCase {
  const char* name;
  BodyKind bodyA;
  bool triggerA;
  BodyKind bodyB;
  bool triggerB;
  // Both sides are held to the same count, since a reported pair is heard by each of its two
  // objects.
  size_t enters;
};

void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.name;
}

class PairRules : public ::testing::TestWithParam<PairCase> {};

// The unit boxes stand 0.5 apart and so overlap by half from the first step. Only the kinds of
// body and the trigger flags decide the outcome, and the overlap lasting five steps must still
// count once.
TEST_P(PairRules, ReportOnlyWithATriggerAndABody) {
  const PairCase& c = GetParam();
  World world;
  GameObject& a = MakeBox(world, "A", {{0, 0, 0}, Vec3::One(), c.triggerA, c.bodyA});
  GameObject& b = MakeBox(world, "B", {{0.5f, 0, 0}, Vec3::One(), c.triggerB, c.bodyB});
  Step(world, 5);
  EXPECT_EQ(Recorder(a).enters.size(), c.enters);
  EXPECT_EQ(Recorder(b).enters.size(), c.enters);
}

// A pair needs at least one trigger and at least one body, which may sit on the same collider or
// on different ones. Two static triggers report nothing for want of a body, and a body on a solid
// reports nothing for want of a trigger.
INSTANTIATE_TEST_SUITE_P(
    Triggers, PairRules,
    ::testing::Values(
        PairCase{"StaticTriggerOnStaticSolid", BodyKind::None, true, BodyKind::None, false, 0},
        PairCase{"StaticTriggerOnStaticTrigger", BodyKind::None, true, BodyKind::None, true, 0},
        PairCase{"KinematicTriggerOnStaticSolid", BodyKind::Kinematic, true, BodyKind::None, false,
                 1},
        PairCase{"DynamicSolidInStaticTrigger", BodyKind::Dynamic, false, BodyKind::None, true, 1},
        PairCase{"KinematicSolidInKinematicTrigger", BodyKind::Kinematic, false,
                 BodyKind::Kinematic, true, 1},
        PairCase{"KinematicTriggerOnKinematicTrigger", BodyKind::Kinematic, true,
                 BodyKind::Kinematic, true, 1},
        PairCase{"KinematicSolidOnStaticSolid", BodyKind::Kinematic, false, BodyKind::None, false,
                 0},
        PairCase{"DynamicSolidOnStaticSolid", BodyKind::Dynamic, false, BodyKind::None, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two kinematic triggers overlapping, on layers that may ignore each other.
struct LayerCase {
  const char* name;
  int layerA;
  std::vector<int> ignoreA;
  int layerB;
  std::vector<int> ignoreB;
  size_t enters;
};

void PrintTo(const LayerCase& c, std::ostream* os) {
  *os << c.name;
}

class LayerRules : public ::testing::TestWithParam<LayerCase> {};

// The boxes overlap from the start and would report once by default, so a count of 0 can come only
// from the layers. Layers and lists are set before the first step.
TEST_P(LayerRules, AnIgnoredLayerOnEitherSideReportsNothing) {
  const LayerCase& c = GetParam();
  World world;
  GameObject& a = MakeBox(world, "A", {{0, 0, 0}, Vec3::One(), true, BodyKind::Kinematic});
  GameObject& b = MakeBox(world, "B", {{0.5f, 0, 0}, Vec3::One(), true, BodyKind::Kinematic});
  a.GetComponent<BoxCollider>()->SetLayer(c.layerA);
  a.GetComponent<BoxCollider>()->SetIgnoreLayers(c.ignoreA);
  b.GetComponent<BoxCollider>()->SetLayer(c.layerB);
  b.GetComponent<BoxCollider>()->SetIgnoreLayers(c.ignoreB);
  Step(world, 5);
  EXPECT_EQ(Recorder(a).enters.size(), c.enters);
  EXPECT_EQ(Recorder(b).enters.size(), c.enters);
}

// One side's list is enough: B on layer 2 ignores layer 0 and silences A, which ignores nothing.
// Layer 40 counts as out of range, so listing it has no effect, but a collider on layer 40 still
// has its own list obeyed. Ignoring one's own layer says nothing about others, so layers 1 and 2
// meet although each ignores itself.
INSTANTIATE_TEST_SUITE_P(
    Triggers, LayerRules,
    ::testing::Values(LayerCase{"Defaults", 0, {}, 0, {}, 1},
                      LayerCase{"SameLayerIgnored", 1, {1}, 1, {1}, 0},
                      LayerCase{"OneSideIgnoresTheOther", 0, {}, 2, {0}, 0},
                      LayerCase{"IgnoringAnotherLayer", 1, {2}, 1, {}, 1},
                      LayerCase{"OutOfRangeIsIgnoredByNothing", 40, {}, 1, {40, -1}, 1},
                      LayerCase{"OutOfRangeStillIgnores", 40, {1}, 1, {}, 0},
                      LayerCase{"SelfIgnoringMeetsDefault", 1, {1}, 0, {}, 1},
                      LayerCase{"TwoSelfIgnoringLayersMeet", 1, {1}, 2, {2}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Colliders that ignore their own layer (blades) are kept apart in the broadphase; moving either
// side into the other must still be seen, and blades among blades still report nothing.
TEST(Triggers, BladesThatMoveMeetWhatTheyReachButNotEachOther) {
  World world;
  auto blade = [&](const std::string& name, Vec3 at) -> GameObject& {
    GameObject& o = MakeBox(world, name, {at, {0.2f, 0.2f, 0.2f}, true, BodyKind::Kinematic});
    o.GetComponent<BoxCollider>()->SetLayer(1);
    o.GetComponent<BoxCollider>()->SetIgnoreLayers({1});
    return o;
  };
  GameObject& moving = blade("Moving", {-5, 0, 0});
  std::vector<GameObject*> clump;
  // The centres run from 0 to 0.19 and each blade is 0.2 wide, so every blade of the clump
  // overlaps all the others. The shared ignored layer alone keeps them silent.
  for (int i = 0; i < 20; ++i)
    clump.push_back(&blade("Clump" + std::to_string(i), {0.01f * float(i), 0, 0}));
  GameObject& target =
      MakeBox(world, "Target", {{5, 0, 0}, Vec3::One(), false, BodyKind::Kinematic});
  Step(world, 3);
  for (GameObject* c : clump)
    EXPECT_TRUE(Recorder(*c).enters.empty()) << c->name();
  // A blade walks through the clump onto the target, then the target walks onto the clump.
  for (int i = 0; i <= 20; ++i) {
    // The blade goes from x = -5 to 5 in strides of 0.5. It passes the clump around x = 0 and
    // first touches the target, whose near face is at 4.5, when it stands at 4.5 itself.
    moving.node().SetPosition({-5 + 0.5f * float(i), 0, 0});
    Step(world);
  }
  EXPECT_TRUE(Recorder(*clump[0]).enters.empty());
  ASSERT_EQ(Recorder(target).enters.size(), 1u);
  EXPECT_EQ(Recorder(moving).enters.size(), 1u);
  for (int i = 0; i <= 10; ++i) {
    // The first pass leaves the target at x = 5, still over the moving blade, so that old overlap
    // gives no new enter. At x = 0.5 the target spans 0 to 1 and reaches all 20 blades of the
    // clump, which makes 1 + 20 enters for it in the end.
    target.node().SetPosition({5 - 0.5f * float(i), 0, 0});
    Step(world);
  }
  // Every blade of the clump now touches the target once; the moving blade met it already.
  EXPECT_EQ(Recorder(target).enters.size(), 1u + clump.size());
  for (GameObject* c : clump)
    EXPECT_EQ(Recorder(*c).enters.size(), 1u) << c->name();
}

// A collider left standing for many steps costs the broadphase nothing, so it rests in another
// tree than one that moves every step; whatever comes to it later must still meet it, leave
// it and meet it again, both while it stays put and when it walks off and back itself.
struct RestingCase {
  // A blade here is a collider on layer 1 that ignores layer 1. The two flags for it are separate
  // from the trigger flags, but the cases set a blade as a trigger throughout.
  const char* name;
  BodyKind restingBody;
  bool restingTrigger;
  bool restingBlade;
  BodyKind moverBody;
  bool moverTrigger;
  bool moverBlade;
  size_t enters;  // each way through
};

void PrintTo(const RestingCase& c, std::ostream* os) {
  *os << c.name;
}

class RestingColliders : public ::testing::TestWithParam<RestingCase> {};

// The pair meets three times: the mover passes forward, passes back, and then the roles are
// swapped. Each meeting must add exactly c.enters to both counts, so an enter that is missed or
// doubled in one phase shows in the totals.
TEST_P(RestingColliders, AreMetByWhatComesLater) {
  const RestingCase& c = GetParam();
  World world;
  auto make = [&](const std::string& name, Vec3 at, BodyKind body, bool trigger,
                  bool blade) -> GameObject& {
    GameObject& o = MakeBox(world, name, {at, {0.4f, 0.4f, 0.4f}, trigger, body});
    if (blade) {
      o.GetComponent<BoxCollider>()->SetLayer(1);
      o.GetComponent<BoxCollider>()->SetIgnoreLayers({1});
    }
    return o;
  };
  GameObject& resting = make("Resting", {0, 0, 0}, c.restingBody, c.restingTrigger, c.restingBlade);
  // Neighbours that stand still too, so that the resting trees hold more than one leaf.
  for (int i = 1; i <= 3; ++i)
    make("Neighbour", {0, 0, 2.0f * float(i)}, c.restingBody, c.restingTrigger, c.restingBlade);
  GameObject& mover = make("Mover", {-4, 0, 0}, c.moverBody, c.moverTrigger, c.moverBlade);
  // Ten steps without movement let the colliders come to rest, and the assert makes sure that the
  // later counts start from zero.
  Step(world, 10);
  ASSERT_TRUE(Recorder(resting).enters.empty());
  // The mover walks through the resting one and back again.
  for (int i = 0; i <= 32; ++i) {
    // The boxes are 0.4 wide and overlap while their centres are less than 0.4 apart, which holds
    // at x = -0.25, 0 and 0.25. The stride of 0.25 therefore cannot jump over the meeting, and
    // three steps in a row still make one enter.
    mover.node().SetPosition({-4 + 0.25f * float(i), 0, 0});
    Step(world);
  }
  for (int i = 32; i >= 0; --i) {
    mover.node().SetPosition({-4 + 0.25f * float(i), 0, 0});
    Step(world);
  }
  EXPECT_EQ(Recorder(resting).enters.size(), 2 * c.enters);
  EXPECT_EQ(Recorder(mover).enters.size(), 2 * c.enters);
  // Then the mover stands still long enough to rest as well, and the other one walks through.
  Step(world, 10);
  for (int i = 0; i <= 32; ++i) {
    // The mover ended its way back at x = -4, and the first placement puts the resting one exactly
    // there. The third meeting thus begins at once, on a collider that has not moved for ten
    // steps, and ends as the other walks away towards x = 4.
    resting.node().SetPosition({-4 + 0.25f * float(i), 0, 0});
    Step(world);
  }
  EXPECT_EQ(Recorder(resting).enters.size(), 3 * c.enters);
  EXPECT_EQ(Recorder(mover).enters.size(), 3 * c.enters);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, RestingColliders,
    ::testing::Values(RestingCase{"BladeReachesStaticSolid", BodyKind::None, false, false,
                                  BodyKind::Kinematic, true, true, 1},
                      RestingCase{"SolidReachesBlade", BodyKind::Kinematic, true, true,
                                  BodyKind::Kinematic, false, false, 1},
                      RestingCase{"BladeReachesTrigger", BodyKind::Kinematic, true, false,
                                  BodyKind::Kinematic, true, true, 1},
                      RestingCase{"TriggerReachesStaticSolid", BodyKind::None, false, false,
                                  BodyKind::Kinematic, true, false, 1},
                      RestingCase{"BladeReachesBlade", BodyKind::Kinematic, true, true,
                                  BodyKind::Kinematic, true, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Triggers, ALayerChangedDuringAnOverlapTakesEffectAtTheNextStep) {
  World world;
  GameObject& a = MakeBox(world, "A", {{0, 0, 0}, Vec3::One(), true, BodyKind::Kinematic});
  GameObject& b = MakeBox(world, "B", {{0.5f, 0, 0}, Vec3::One(), true, BodyKind::Kinematic});
  a.GetComponent<BoxCollider>()->SetIgnoreLayers({3});
  Step(world, 2);
  ASSERT_EQ(Recorder(a).enters.size(), 1u);
  // Neither box moves in this test. The overlap ends because A ignores layer 3, and going back to
  // layer 0 has to count as a fresh beginning, not as the old overlap carried on.
  b.GetComponent<BoxCollider>()->SetLayer(3);  // now ignored: the overlap ends
  Step(world, 2);
  EXPECT_EQ(Recorder(a).enters.size(), 1u);
  b.GetComponent<BoxCollider>()->SetLayer(0);  // seen again: a new overlap begins
  Step(world, 2);
  EXPECT_EQ(Recorder(a).enters.size(), 2u);
  EXPECT_EQ(Recorder(b).enters.size(), 2u);
}

// A trigger and a kinematic body that stood long enough to be skipped by the step; one change
// to either one's collider then makes them report, at the next step.
struct SettingCase {
  const char* name;
  Vec3 bodyAt;  // the trigger stands at the origin, a unit box
  // The first function sets the pair up so that it does not report, and the second lifts whatever
  // kept it silent. Both receive the trigger first and the body second.
  std::function<void(BoxCollider&trigger, BoxCollider&body)> before, change;
};

void PrintTo(const SettingCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingChanges : public ::testing::TestWithParam<SettingCase> {};

// The setup runs before the ten steps, so it is part of the resting state, and the assert proves
// the pair silent. After the change a single step follows: a collider that noticed its new setting
// only a step later would fail here.
TEST_P(SettingChanges, AreSeenOnCollidersAtRest) {
  const SettingCase& c = GetParam();
  World world;
  GameObject& pad = MakeBox(world, "Pad", {{0, 0, 0}, Vec3::One(), true});
  GameObject& walker =
      MakeBox(world, "Walker", {c.bodyAt, Vec3::One(), false, BodyKind::Kinematic});
  BoxCollider& trigger = *pad.GetComponent<BoxCollider>();
  BoxCollider& body = *walker.GetComponent<BoxCollider>();
  c.before(trigger, body);
  Step(world, 10);
  ASSERT_TRUE(Recorder(pad).enters.empty());
  c.change(trigger, body);
  Step(world);
  EXPECT_EQ(Recorder(pad).enters.size(), 1u);
  EXPECT_EQ(Recorder(walker).enters.size(), 1u);
}

// For the cases in which distance alone keeps the pair apart, so that no setting has to be made
// first.
void Nothing(BoxCollider&, BoxCollider&) {}
// The boxes of these cases overlap from the beginning, and only the ignored layer keeps them
// silent. A case can then end that from either side, by editing the trigger's list or by moving
// the body to another layer.
void IgnoreLayerTwo(BoxCollider& trigger, BoxCollider& body) {
  trigger.SetIgnoreLayers({2});
  body.SetLayer(2);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, SettingChanges,
    ::testing::Values(SettingCase{"CentreMovedOntoTheBody",
                                  {3, 0, 0},
                                  Nothing,
                                  [](BoxCollider& t, BoxCollider&) {
                                    t.SetCenter({3, 0, 0});
                                  }},
                      SettingCase{"GrownOntoTheBody",
                                  {3, 0, 0},
                                  Nothing,
                                  [](BoxCollider& t, BoxCollider&) {
                                    // The box grows about its centre, so a size of 6 reaches from
                                    // x = -3 to 3. That is 0.5 into the body, which spans 2.5 to
                                    // 3.5.
                                    t.SetSize({6, 1, 1});
                                  }},
                      SettingCase{"BodyGrownOntoIt",
                                  {3, 0, 0},
                                  Nothing,
                                  [](BoxCollider&, BoxCollider& b) {
                                    // This time the moving side grows: 6 wide around x = 3, it
                                    // reaches back to x = 0 and covers half of the pad.
                                    b.SetSize({6, 1, 1});
                                  }},
                      SettingCase{"IgnoredLayerEditedInPlace",
                                  {0.5f, 0, 0},
                                  IgnoreLayerTwo,
                                  [](BoxCollider& t, BoxCollider&) { t.SetIgnoreLayers({5}); }},
                      SettingCase{"BodyLeftTheIgnoredLayer",
                                  {0.5f, 0, 0},
                                  IgnoreLayerTwo,
                                  [](BoxCollider&, BoxCollider& b) { b.SetLayer(0); }},
                      SettingCase{"SwitchedToATrigger",
                                  {0.5f, 0, 0},
                                  [](BoxCollider& t, BoxCollider&) { t.SetTrigger(false); },
                                  [](BoxCollider& t, BoxCollider&) { t.SetTrigger(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A static trigger pad and a kinematic walker, each under a holder of its own, left at rest
// long enough to be passed over by the step; then something the walker's placement or fields
// depend on changes, and the two must meet at the next step.
struct Carried {
  // The holders have no collider and no body. They exist so that a case can move a box by changing
  // something above it, without touching the box's own node.
  GameObject* padHolder;
  GameObject* pad;
  GameObject* walkerHolder;
  GameObject* walker;
};

struct CarriedCase {
  const char* name;
  std::function<void(World&, Carried&)> change;
};

void PrintTo(const CarriedCase& c, std::ostream* os) {
  *os << c.name;
}

class PlacementChanges : public ::testing::TestWithParam<CarriedCase> {};

// Pad and walker stand 5 apart, come to rest and are proved silent before the change. Each change
// then leaves them overlapping, and one step has to be enough for both to hear it.
TEST_P(PlacementChanges, AreSeenOnCollidersAtRest) {
  World world;
  Carried s;
  s.padHolder = &world.CreateObject("PadHolder");
  s.pad =
      &MakeBox(world, "Pad", {{0, 0, 0}, Vec3::One(), true, BodyKind::None, false, s.padHolder});
  s.walkerHolder = &world.CreateObject("WalkerHolder");
  // The holder is placed before the walker is made at world x = 5, which leaves the walker a local
  // offset of 2.5. The cases below count on that offset.
  s.walkerHolder->node().SetPosition({2.5f, 0, 0});
  s.walker = &MakeBox(world, "Walker",
                      {{5, 0, 0}, Vec3::One(), false, BodyKind::Kinematic, false, s.walkerHolder});
  Step(world, 10);
  ASSERT_TRUE(Recorder(*s.pad).enters.empty());
  GetParam().change(world, s);
  Step(world);
  EXPECT_EQ(Recorder(*s.pad).enters.size(), 1u);
  EXPECT_EQ(Recorder(*s.walker).enters.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, PlacementChanges,
    ::testing::Values(CarriedCase{"ParentMoved",
                                  [](World&, Carried& s) {
                                    // The walker keeps its local offset and lands at -2 + 2.5 =
                                    // 0.5, half a box from the pad.
                                    s.walkerHolder->node().SetPosition({-2, 0, 0});
                                  }},
                      CarriedCase{"PadCarriedOntoIt",
                                  [](World&, Carried& s) {
                                    // Here the static side is carried: the pad goes to x = 4.5 and
                                    // overlaps the walker, which still stands at 5.
                                    s.padHolder->node().SetPosition({4.5f, 0, 0});
                                  }},
                      CarriedCase{"GrandparentMoved",
                                  [](World& world, Carried& s) {
                                    GameObject& top = world.CreateObject("Top");
                                    s.walkerHolder->node().SetParent(&top);
                                    // Hanging the holder under a new parent is itself a change, so
                                    // the pair is left to rest again. What the next step sees is
                                    // then only the movement of the topmost node, which takes the
                                    // walker from 5 to 0.5.
                                    Step(world, 10);
                                    ASSERT_TRUE(Recorder(*s.pad).enters.empty());
                                    top.node().SetPosition({-4.5f, 0, 0});
                                  }},
                      CarriedCase{"ParentTurned",
                                  [](World&, Carried& s) {
                                    // Half a turn about y flips the offset of 2.5 to -2.5, which
                                    // brings the walker to x = 0 although its holder stays at 2.5.
                                    s.walkerHolder->node().SetLocalEulerAngles({0, 180, 0});
                                  }},
                      CarriedCase{"ParentScaled",
                                  [](World&, Carried& s) {
                                    s.walkerHolder->node().SetPosition({0, 0, 0});
                                    // After the move alone the walker would stand at x = 2.5,
                                    // clear of the pad. The scale shrinks its offset to 0.25, and
                                    // that is what makes the two meet.
                                    s.walkerHolder->node().SetLocalScale({0.1f, 0.1f, 0.1f});
                                  }},
                      CarriedCase{"ReParentedUnderANodeElsewhere",
                                  [](World& world, Carried& s) {
                                    GameObject& elsewhere = world.CreateObject("Elsewhere");
                                    elsewhere.node().SetPosition({-5, 0, 0});
                                    // The holder's local position of 2.5 is kept and read under
                                    // the new parent: -5 + 2.5 + 2.5 = 0. Keeping the world
                                    // placement would leave the walker at 5 and the pair apart.
                                    s.walkerHolder->node().SetParent(&elsewhere,
                                                                     /*keepWorldPlacement=*/false);
                                  }},
                      CarriedCase{"MovedWhileSwitchedOffThenBack",
                                  [](World& world, Carried& s) {
                                    BoxCollider& box = *s.walker->GetComponent<BoxCollider>();
                                    box.SetEnabled(false);
                                    Step(world, 5);
                                    // The move happens while the collider is off, so nothing may
                                    // be reported yet. Switching it on again has to use the
                                    // present placement, x = 0.5, and not the one it had when it
                                    // was switched off.
                                    s.walkerHolder->node().SetPosition({-2, 0, 0});
                                    Step(world, 5);
                                    ASSERT_TRUE(Recorder(*s.pad).enters.empty());
                                    box.SetEnabled(true);
                                  }},
                      CarriedCase{"CentreSetLikeTheRunnersSet",
                                  [](World& world, Carried& s) {
                                    BoxCollider& box = *s.walker->GetComponent<BoxCollider>();
                                    // The centre is set by parsing text through the type's field,
                                    // not by calling SetCenter. An offset of -4.5 puts the box at
                                    // 5 - 4.5 = 0.5, and a resting collider has to notice this
                                    // road too.
                                    ASSERT_TRUE(box.type().FindField("center")->Parse(
                                        box, "-4.5,0,0", world));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// A collider under a body that goes is static: it reports nothing with another static one, until
// the body comes back.
TEST(Triggers, ColliderOfABodySwitchedOffIsStaticUntilItIsBack) {
  World world;
  Soldier soldier = MakeSoldier(world, {0, 0, 0});
  GameObject& wall = MakeBox(world, "Wall", {{6, 0, 1}, Vec3::One(), false});
  Step(world, 10);
  RigidBody& body = *soldier.root->GetComponent<RigidBody>();
  // Without its body the sword is a static trigger, and a static trigger in a static wall reports
  // nothing, however far it is moved.
  body.SetEnabled(false);
  soldier.root->node().SetPosition({6, 0, 0});  // the sword now in the wall
  Step(world, 5);
  EXPECT_TRUE(Recorder(wall).enters.empty());
  EXPECT_TRUE(Recorder(*soldier.sword).enters.empty());
  // Nothing moves between here and the step. The body's return alone turns the standing overlap
  // into one that reports, and it counts as a new beginning.
  body.SetEnabled(true);
  Step(world);
  EXPECT_EQ(Recorder(wall).enters.size(), 1u);
  EXPECT_EQ(Recorder(*soldier.sword).enters.size(), 1u);
}

// The part has no body of its own and belongs to its parent's. The pair has a trigger, a body and
// a full overlap, so sharing the owner is the one thing that keeps it silent.
TEST(Triggers, CollidersOfOneBodyNeverReportToEachOther) {
  World world;
  GameObject& body = MakeBox(world, "Body", {{0, 0, 0}, Vec3::One(), false, BodyKind::Kinematic});
  GameObject& part =
      MakeBox(world, "Part", {{0, 0, 0}, Vec3::One(), true, BodyKind::None, false, &body});
  Step(world, 5);
  EXPECT_TRUE(Recorder(body).enters.empty());
  EXPECT_TRUE(Recorder(part).enters.empty());
}

TEST(Triggers, DisabledColliderOverlapsNothingAndEntersAgainWhenEnabled) {
  World world;
  GameObject& pad = MakeBox(world, "Pad", {{0, 0, 0}, Vec3::One(), true});
  GameObject& walker =
      MakeBox(world, "Walker", {{0, 0.5f, 0}, Vec3::One(), false, BodyKind::Kinematic});
  Step(world);
  ASSERT_EQ(Recorder(pad).enters.size(), 1u);

  walker.GetComponent<BoxCollider>()->SetEnabled(false);
  Step(world, 5);
  // The walker's node still stands over the pad, so the count falls to 0 only because its collider
  // is off. The pad hears nothing at the end of an overlap.
  EXPECT_EQ(world.GetService<PhysicsWorld>().overlapCount(), 0);
  EXPECT_EQ(Recorder(pad).enters.size(), 1u);

  walker.GetComponent<BoxCollider>()->SetEnabled(true);
  Step(world);
  EXPECT_EQ(Recorder(pad).enters.size(), 2u);
  EXPECT_EQ(Recorder(walker).enters.size(), 2u);
}

TEST(Triggers, InactiveObjectOverlapsNothingUntilActivated) {
  World world;
  GameObject& pad = MakeBox(world, "Pad", {{0, 0, 0}, Vec3::One(), true});
  GameObject& holder = world.CreateObject("Holder");
  // The holder is switched off before the walker is made under it, so the walker's collider begins
  // life inactive.
  holder.SetActive(false);
  GameObject& walker = MakeBox(
      world, "Walker", {{0, 0.5f, 0}, Vec3::One(), false, BodyKind::Kinematic, false, &holder});
  Step(world, 5);
  EXPECT_TRUE(Recorder(pad).enters.empty()) << "a child of an inactive object";

  holder.SetActive(true);
  Step(world);
  EXPECT_EQ(Recorder(pad).enters.size(), 1u);

  // This time the object itself is switched off and not its parent. Going inactive must end the
  // overlap, so that coming back counts as a second enter.
  walker.SetActive(false);
  Step(world, 2);
  walker.SetActive(true);
  Step(world);
  EXPECT_EQ(Recorder(pad).enters.size(), 2u);
}

// The tip rests at z = -1.3 and the base's face is at -1. Four strides of 0.15 carry the tip to
// -0.7, which is 0.3 inside, and the way back ends at -1.3 again. The overlap therefore ends
// between blows, and three blows make three enters. Only the arm's local position changes; the
// root with the body stands still.
TEST(Triggers, SwungWeaponEntersOncePerBlow) {
  World world;
  Soldier soldier = MakeSoldier(world, {0, 0, -2.8f});  // the sword rests 0.3 short of the base
  GameObject& base = MakeBox(world, "Base", {{0, 0, 0}, {2, 2, 2}});
  Step(world, 3);
  for (int blow = 0; blow < 3; ++blow) {
    // An animation swings the arm forward over four steps and back over four.
    for (int i = 1; i <= 4; ++i) {
      soldier.arm->node().SetLocalPosition({0, 0, 0.15f * float(i)});
      Step(world);
    }
    for (int i = 3; i >= 0; --i) {
      soldier.arm->node().SetLocalPosition({0, 0, 0.15f * float(i)});
      Step(world);
    }
  }
  EXPECT_EQ(Recorder(*soldier.sword).enters.size(), 3u);
  EXPECT_EQ(Recorder(base).enters.size(), 3u);
}

// A kinematic box trigger placed step after step in or around a static trigger box: within it
// (turned any way, swung every step or left at rest), across its face, and out again.
struct Placement {
  Vec3 position;
  Vec3 degrees;
  // States whether the pair must overlap after the step that follows this placement, including
  // when the same pose is repeated to leave the mover at rest.
  bool overlapping;
};

struct InsideCase {
  const char* name;
  Vec3 fixedSize;
  Vec3 moverSize;
  std::vector<Placement> placements;
  size_t enters;
};

void PrintTo(const InsideCase& c, std::ostream* os) {
  *os << c.name;
}

class BoxWithinABox : public ::testing::TestWithParam<InsideCase> {};

// The mover starts 30 m away, so the first placement counts as coming in. The overlap count is
// checked after each placement, which catches a contact lost for a single step even if the number
// of enters happened to come out right.
TEST_P(BoxWithinABox, TouchesWhileInsideAndEntersOnlyWhenItComesIn) {
  const InsideCase& c = GetParam();
  World world;
  GameObject& fixed = MakeBox(world, "Fixed", {{0, 0, 0}, c.fixedSize, true});
  GameObject& mover = MakeBox(world, "Mover", {{0, 0, 30}, c.moverSize, true, BodyKind::Kinematic});
  Step(world, 2);
  for (size_t i = 0; i < c.placements.size(); ++i) {
    const Placement& p = c.placements[i];
    mover.node().SetPosition(p.position);
    mover.node().SetRotation(Quat::Euler(p.degrees));
    Step(world);
    EXPECT_EQ(world.GetService<PhysicsWorld>().overlapCount(), p.overlapping ? 1 : 0)
        << "after placement " << i;
  }
  EXPECT_EQ(Recorder(mover).enters.size(), c.enters);
  EXPECT_EQ(Recorder(fixed).enters.size(), c.enters);
}

// A box wholly inside another touches none of its faces and must still count as overlapping,
// whichever of the two is the larger. With half sizes 1 and 0.25 the overlap ends at 1.25, so x =
// 1.2 is in and 1.3 is out. With 1 and 0.1 it ends at 1.1, so 1.12 is a gap of 0.02 that must not
// count as a touch. The expected enters are the number of times the list goes from outside to
// inside, with the start as outside.
INSTANTIATE_TEST_SUITE_P(Triggers, BoxWithinABox,
                         ::testing::Values(InsideCase{"SwungWithinABaseThenAtRest",
                                                      {4, 2, 4},
                                                      {0.2f, 0.2f, 1},
                                                      {{{0, 0, 0}, {0, 0, 0}, true},
                                                       {{0.5f, 0.3f, -0.4f}, {30, 45, 0}, true},
                                                       {{-1, -0.2f, 1}, {0, 90, 20}, true},
                                                       {{-1, -0.2f, 1}, {0, 90, 20}, true},
                                                       {{-1, -0.2f, 1}, {0, 90, 20}, true},
                                                       {{1.2f, 0.1f, 0}, {80, 10, 5}, true}},
                                                      1},
                                           InsideCase{"ThinPlateTurnedInside",
                                                      {2, 2, 2},
                                                      {1.2f, 0.01f, 1.2f},
                                                      {{{0, 0, 0}, {0, 45, 45}, true},
                                                       {{0.1f, 0, 0}, {45, 45, 0}, true},
                                                       {{0.1f, 0, 0}, {45, 45, 0}, true}},
                                                      1},
                                           InsideCase{"ARoomAroundAStaticBox",
                                                      {0.5f, 0.5f, 0.5f},
                                                      {3, 3, 3},
                                                      {{{0, 0, 0}, {0, 0, 0}, true},
                                                       {{0.4f, -0.3f, 0.2f}, {10, 20, 30}, true},
                                                       {{0.4f, -0.3f, 0.2f}, {10, 20, 30}, true}},
                                                      1},
                                           InsideCase{"OutThroughAFaceAndBackIn",
                                                      {2, 2, 2},
                                                      {0.5f, 0.5f, 0.5f},
                                                      {{{0, 0, 0}, {0, 0, 0}, true},
                                                       {{0.7f, 0, 0}, {0, 0, 0}, true},
                                                       {{0.9f, 0, 0}, {0, 0, 0}, true},
                                                       {{1.2f, 0, 0}, {0, 0, 0}, true},
                                                       {{1.3f, 0, 0}, {0, 0, 0}, false},
                                                       {{1.3f, 0, 0}, {0, 0, 0}, false},
                                                       {{0.2f, 0, 0}, {0, 30, 0}, true},
                                                       {{0.2f, 0, 0}, {0, 30, 0}, true}},
                                                      2},
                                           InsideCase{"JustOffAFaceWithinTheContactMargin",
                                                      {2, 2, 2},
                                                      {0.2f, 0.2f, 0.2f},
                                                      {{{0, 0, 0}, {0, 0, 0}, true},
                                                       {{1.12f, 0, 0}, {0, 0, 0}, false},
                                                       {{0, 1.12f, 0.3f}, {0, 0, 0}, false},
                                                       {{0.5f, 0, 0}, {0, 0, 0}, true}},
                                                      2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Triggers, HandlersMaySwitchOffAndDestroyWhileEntersArePending) {
  World world;
  GameObject& first =
      MakeBox(world, "First", {{-0.6f, 0, 0}, Vec3::One(), true, BodyKind::Kinematic});
  GameObject& second =
      MakeBox(world, "Second", {{0.6f, 0, 0}, Vec3::One(), true, BodyKind::Kinematic});
  // The base begins 3 up, clear of both soldiers, which are themselves 0.2 apart and do not touch.
  // Moving it to the origin makes both overlaps begin in one step, so the second enter is still
  // waiting while the first is handled.
  GameObject& base = MakeBox(world, "Base", {{0, 3, 0}, {2, 2, 2}});
  // The references are taken beforehand because the objects are gone after the next step, and the
  // plain C++ references to them must not be used from then on.
  ObjectRef firstRef = first.ref();
  ObjectRef baseRef = base.ref();
  // Both soldiers reach the base in the same step; the first one's handler ends the fight.
  Recorder(first).onEnter = [&](EnterRecorder&, const Contact&) {
    second.GetComponent<BoxCollider>()->SetEnabled(false);
    world.Destroy(firstRef);
    world.Destroy(baseRef);
  };
  Step(world);
  base.node().SetPosition({0, 0, 0});
  Step(world);

  EXPECT_FALSE(firstRef);
  EXPECT_FALSE(baseRef);
  EXPECT_TRUE(Recorder(second).enters.empty()) << "switched off before its enter was delivered";
  // All three colliders are out of the world by now: two were destroyed with their objects and the
  // second soldier's is switched off.
  EXPECT_EQ(world.GetService<PhysicsWorld>().colliderCount(), 0);

  // The base no longer exists, so switching the collider on must not bring back the enter that was
  // dropped.
  second.GetComponent<BoxCollider>()->SetEnabled(true);
  Step(world, 3);
  EXPECT_TRUE(Recorder(second).enters.empty());
}

TEST(Triggers, DestroyRequestedBeforeTheStepStillHearsItsEnter) {
  World world;
  GameObject& pad = MakeBox(world, "Pad", {{0, 0, 0}, Vec3::One(), true});
  GameObject& walker =
      MakeBox(world, "Walker", {{0, 5, 0}, Vec3::One(), false, BodyKind::Kinematic});
  Step(world);
  ObjectRef walkerRef = walker.ref();
  walker.node().SetPosition({0, 0.5f, 0});
  // The destruction is requested after the move but before any step has seen the overlap. The
  // walker has to stay alive through the frame's physics for the pad to hear of it.
  world.Destroy(walkerRef);
  // Step would not do here: its first frame of 1/60 s may run no physics step, and the walker
  // would be gone at the end of that frame without having met the pad.
  world.Tick(kFixedStep);  // a frame that surely runs a physics step

  EXPECT_FALSE(walkerRef) << "gone at the end of the frame";
  ASSERT_EQ(Recorder(pad).enters.size(), 1u) << "still fully alive during its last step";
  // The pad keeps the contact, but its references are empty once the walker is destroyed. Code
  // that stores contacts has to check them before use.
  EXPECT_FALSE(Recorder(pad).enters[0].other);
  EXPECT_FALSE(Recorder(pad).enters[0].otherCollider);
  Step(world, 3);
  EXPECT_EQ(Recorder(pad).enters.size(), 1u);
}

// A blade far from anything it could report with is spared the broadphase's work; whatever
// reaches it later, by any road, must still be met. The blade stands at the origin on layer 1,
// ignoring it, after walking there; the other collider starts 30 m off, or comes later.
struct FarCase {
  // A case may return null from make and fill in the pointer later. That is why act takes it by
  // reference, and why the test checks it for null only after the last step.
  const char* name;
  // Makes the other collider (nullptr: none yet).
  std::function<GameObject*(World&)> make;
  // Called once before each of 60 steps.
  std::function<void(GameObject& blade, GameObject*& other, int step)> act;
  size_t enters;  // heard by the blade
};

void PrintTo(const FarCase& c, std::ostream* os) {
  *os << c.name;
}

class FarBlades : public ::testing::TestWithParam<FarCase> {};

// Each blade is a kinematic trigger that ignores its own layer. Blades of the same layer stay
// silent with each other, while blades of two different layers report.
GameObject& MakeBlade(World& world, const std::string& name, Vec3 at, int layer) {
  GameObject& o = MakeBox(world, name, {at, {0.2f, 0.4f, 0.2f}, true, BodyKind::Kinematic});
  o.GetComponent<BoxCollider>()->SetLayer(layer);
  o.GetComponent<BoxCollider>()->SetIgnoreLayers({layer});
  return o;
}

// The blade walks from x = -6 to 0 in six steps, and the case then acts before each of 60 more.
// The neighbours at z = -3 overlap one another but share the ignored layer, so they add nothing to
// the counts.
TEST_P(FarBlades, AreMetByWhateverReachesThem) {
  const FarCase& c = GetParam();
  World world;
  GameObject& blade = MakeBlade(world, "Blade", {-6, 0, 0}, 1);
  // Blades of its own layer beside it, which it never meets, and out of everyone's way.
  for (int i = 1; i <= 3; ++i)
    MakeBlade(world, "Neighbour", {0.1f * float(i), 0, -3}, 1);
  GameObject* other = c.make(world);
  // It walks to the origin first, far from what it could meet.
  for (int i = 1; i <= 6; ++i) {
    blade.node().SetPosition({-6 + float(i), 0, 0});
    Step(world);
  }
  for (int i = 1; i <= 60; ++i) {
    c.act(blade, other, i);
    Step(world);
  }
  EXPECT_EQ(Recorder(blade).enters.size(), c.enters);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Recorder(*other).enters.size(), c.enters);
}

GameObject* FarStatic(World& world) {
  return &MakeBox(world, "Other", {{30, 0, 0}, Vec3::One()});
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, FarBlades,
    ::testing::Values(
        FarCase{"StaticSolidPutOverIt", FarStatic,
                [](GameObject&, GameObject*& other, int i) {
                  if (i == 10) other->node().SetPosition({0, 0.2f, 0});
                },
                1},
        FarCase{
            "BodyWalksOntoIt",
            [](World& w) {
              return &MakeBox(w, "Other", {{30, 0, 0}, Vec3::One(), false, BodyKind::Kinematic});
            },
            [](GameObject&, GameObject*& other, int i) {
              // The body passes x = 0 exactly at step 40, as 30 - 0.75 * 40 = 0. The two overlap
              // only within 0.6 of each other, so with strides of 0.75 this is the single step in
              // which they meet, and it must not be missed.
              other->node().SetPosition({30 - 0.75f * float(i), 0, 0});
            },
            1},
        FarCase{"ItWalksOntoAStaticSolid", FarStatic,
                [](GameObject& blade, GameObject*&, int i) {
                  // The roles are reversed: the blade itself leaves its place and reaches the
                  // solid at x = 30 at step 50, then walks out on the other side.
                  blade.node().SetPosition({0.6f * float(i), 0, 0});
                },
                1},
        FarCase{"ColliderComesOnOverIt", [](World&) -> GameObject* { return nullptr; },
                [](GameObject& blade, GameObject*& other, int i) {
                  // The collider is created over the blade after the blade has stood still for
                  // several steps with nothing else to meet.
                  if (i == 10)
                    other = &MakeBox(blade.world(), "Other", {{0, 0.3f, 0}, Vec3::One()});
                },
                1},
        FarCase{"OnlyColliderGoesAndComesBack",
                [](World& w) {
                  return &MakeBox(w, "Other", {{0, 0.3f, 0}, Vec3::One()});
                },
                [](GameObject& blade, GameObject*& other, int i) {
                  if (i == 10) other->GetComponent<BoxCollider>()->SetEnabled(false);
                  // The blade keeps moving a little while the only other collider is off, from y =
                  // 0.11 to 0.19. It stays within the box's span of -0.2 to 0.8, so the two
                  // overlap as soon as the box is back on at step 20. The first enter came during
                  // the walk to the origin, which makes two.
                  if (i > 10 && i < 20) blade.node().SetPosition({0, 0.01f * float(i), 0});
                  if (i == 20) other->GetComponent<BoxCollider>()->SetEnabled(true);
                },
                2},
        FarCase{
            "DynamicBodyFallsThroughIt",
            [](World& w) {
              // The body is already falling while the blade walks up. The blade is a trigger and
              // does not stop it, so the body passes through and enters once.
              return &MakeBox(w, "Other", {{0, 5, 0}, Vec3::One(), false, BodyKind::Dynamic, true});
            },
            [](GameObject&, GameObject*&, int) {}, 1},
        FarCase{"BladeOfAnotherLayerWalksOntoIt",
                [](World& w) {
                  return &MakeBlade(w, "Other", {30, 0, 0}, 2);
                },
                [](GameObject&, GameObject*& other, int i) {
                  // Both are 0.2 wide and overlap only within 0.2 of each other. With strides of
                  // 0.75 they meet in step 40 alone, where the position is exactly 0, so another
                  // stride or start could skip the meeting.
                  other->node().SetPosition({30 - 0.75f * float(i), 0, 0});
                },
                1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Triggers, ManyKinematicTriggersReportOnlyTheirOwnOverlaps) {
  World world;
  std::vector<GameObject*> soldiers;
  for (int i = 0; i < 2000; ++i) {
    // The soldiers form a grid of 50 by 40 with a spacing of 2. Their unit boxes leave gaps of 1,
    // so no soldier overlaps another.
    Vec3 at{float(i % 50) * 2, 0, float(i / 50) * 2};
    soldiers.push_back(&MakeBox(world, "Soldier", {at, Vec3::One(), true, BodyKind::Kinematic}));
  }
  // Every twentieth soldier gets a static box 0.8 above its centre, which overlaps it by 0.2 in
  // height and is out of its neighbours' reach. That makes 2000 / 20 = 100 overlaps in all.
  for (int i = 0; i < 2000; i += 20)
    MakeBox(world, "Pad", {soldiers[size_t(i)]->node().position() + Vec3{0, 0.8f, 0}, Vec3::One()});
  Step(world);
  for (int i = 0; i < 2000; ++i)
    EXPECT_EQ(Recorder(*soldiers[size_t(i)]).enters.size(), i % 20 == 0 ? 1u : 0u) << i;
  EXPECT_EQ(world.GetService<PhysicsWorld>().overlapCount(), 100);
}

}  // namespace
}  // namespace kale::physics_test
