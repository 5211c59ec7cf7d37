// The frame loop, creation, destruction, searches and the missing-reference boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/random.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "tests/engine/test_components.h"
#include "vocabulary/enums.h"

namespace kale {
namespace {

using test::Journal;
using test::Probe;

// A load error is checked with EXPECT, which doesn't stop the test: `r.value` is returned either
// way, and a test with a broken text goes on to fail again at its first use of the template.
Template LoadTemplateText(World& world, const std::string& text) {
  auto r = world.content().LoadText(text, "test.json");
  EXPECT_EQ(r.error, "");
  return r.value;
}

// gtest builds a new fixture for each test, so `world` starts fresh, but Journal() hands out one
// list shared by the tests. Without the clear in SetUp, lines from an earlier test would show up
// in the exact comparisons below.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { Journal().clear(); }
  World world;
};

// A root with two probes, a child with a probe and a grandchild, and a second child.
const char* kHierarchy = R"({"objects": [
  {"name": "A", "components": [{"type": "Probe", "label": "A1"}, {"type": "Probe", "label": "A2"}],
   "children": [
     {"name": "B", "components": [{"type": "Probe", "label": "B"}],
      "children": [{"name": "C", "components": [{"type": "Probe", "label": "C"}]}]},
     {"name": "D", "components": [{"type": "Probe", "label": "D"}]}]}]})";

// Two orders are fixed here: the creation steps go down the hierarchy depth first, A's two
// components before B, C and D, and no enable step runs until the last creation step is done. A
// component may therefore count on its whole copy being created by the time it is enabled.
TEST_F(WorldTest, CopyClonesEverythingThenRunsCreationDepthFirst) {
  Template t = LoadTemplateText(world, kHierarchy);
  std::vector<std::string> seenDuringCreation;
  ObjectRef root = world.Copy(t);
  ASSERT_TRUE(root);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"create A1", "create A2", "create B", "create C",
                                                 "create D", "enable A1", "enable A2", "enable B",
                                                 "enable C", "enable D"}));
  // Hierarchy and creation order agree.
  ASSERT_EQ(world.objects().size(), 4u);
  // The list runs A, B, C, D, so the grandchild C stands at index 2, before its uncle D, which is
  // A's child number 1.
  EXPECT_EQ(world.objects()[2]->name(), "C");
  EXPECT_EQ(root->node().GetChild(1)->name(), "D");
}

// Holds a template that a JSON description can fill through the registered field `source`. The
// copy test at the end of the file writes "@hex" there and gets a template of a live object out of
// it.
class Wiring2 : public Component {
 public:
  Template source;
};
KALE_COMPONENT(Wiring2).field("source", &Wiring2::source);

// Notes whether an object named "Last" can already be found while its own creation step runs. The
// answer is stored because the test can only look once Copy has returned.
class FindsCopySibling : public Component {
 public:
  bool foundLast = false;
  void OnCreate() override { foundLast = world().FindByName("Last") != nullptr; }
};
KALE_COMPONENT(FindsCopySibling);

// Root's creation step comes before its child's turn, so "Last" can be found only if Copy builds
// the whole tree before it runs the first creation step. Building and creating object by object
// would leave foundLast false.
TEST_F(WorldTest, CreationStepFindsObjectsCopiedAfterIt) {
  Template t = LoadTemplateText(world, R"({"objects": [{"name": "Root",
      "components": [{"type": "FindsCopySibling"}], "children": [{"name": "Last"}]}]})");
  ObjectRef root = world.Copy(t);
  EXPECT_TRUE(root->GetComponent<FindsCopySibling>()->foundLast);
}

// An object that starts inactive gets no step from Copy, not even creation. Its creation and
// enable steps run inside the first SetActive(true), so the caller can rely on them as soon as
// that call returns.
TEST_F(WorldTest, InactiveObjectIsCreatedWhenFirstActivatedInsideTheCall) {
  Template t = LoadTemplateText(world, R"({"objects": [{"name": "Root", "children": [
      {"name": "Off", "active": false, "components": [{"type": "Probe", "label": "off"}]}]}]})");
  ObjectRef root = world.Copy(t);
  EXPECT_TRUE(Journal().empty());
  GameObject* off = root->node().GetChild(0);
  off->SetActive(true);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"create off", "enable off"}));
  // A second round of off and on must add an enable line but no further creation line, which is
  // why the last line and the number of "create off" lines are checked separately.
  off->SetActive(false);
  off->SetActive(true);
  // Created once; enabled and disabled with the object.
  EXPECT_EQ(Journal().back(), "enable off");
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "create off"), 1);
}

// Fixes the order inside one frame: first-frame step, then physics, then the frame step. A tick of
// 0.02 s is used because it holds exactly one physics step, so the three lines stand at indices 0
// to 2.
TEST_F(WorldTest, FirstFrameStepRunsAtTheStartOfTheNextFrameBeforePhysics) {
  GameObject& o = world.CreateObject("o");
  o.AddComponent<Probe>().label = "p";
  // Drops what creation wrote, as the checks below go by index and must see only lines of the
  // coming tick.
  Journal().clear();
  world.Tick(0.02);
  // An ASSERT, since the lines after it index the journal and would read past its end if a step
  // had not run.
  ASSERT_GE(Journal().size(), 3u);
  EXPECT_EQ(Journal()[0], "first p");
  EXPECT_EQ(Journal()[1], "physics p");
  EXPECT_EQ(Journal()[2], "frame p");
}

// Creates one object with a probe in the middle of a frame step. `spawned` is both the result and
// the guard: it is none in the first frame and refers to a living object afterwards, so later
// frames return at once.
class SpawnsDuringFrame : public Component {
 public:
  ObjectRef spawned;
  void OnFrame() override {
    if (spawned) return;
    GameObject& o = world().CreateObject("late");
    o.AddComponent<Probe>().label = "late";
    spawned = o.ref();
  }
};
KALE_COMPONENT(SpawnsDuringFrame);

// Creation and enabling happen within the frame that spawned the object, but its first-frame,
// physics and frame steps all wait for the next tick. Something created during a frame can thus
// never be stepped halfway through that frame.
TEST_F(WorldTest, ComponentCreatedDuringAFrameGetsNoStepOfThatFrame) {
  world.CreateObject("spawner").AddComponent<SpawnsDuringFrame>();
  world.Tick(0.02);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"create late", "enable late"}));
  Journal().clear();
  world.Tick(0.02);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"first late", "physics late", "frame late"}));
}

// The first-frame step is put off, not lost, while a component is disabled: two frames pass
// without steps, then the first frame after enabling runs the first-frame step and the frame step
// together, giving frames == 1.
TEST_F(WorldTest, DisabledComponentStartsInTheFirstFrameAfterItIsEnabled) {
  Probe& p = world.CreateObject("o").AddComponent<Probe>();
  p.label = "p";
  p.SetEnabled(false);
  world.Tick(0.02);
  world.Tick(0.02);
  EXPECT_EQ(p.frames, 0);
  p.SetEnabled(true);
  // Cleared after SetEnabled, so that the front line is the first thing the tick itself did.
  Journal().clear();
  world.Tick(0.02);
  EXPECT_EQ(Journal().front(), "first p");
  EXPECT_EQ(p.frames, 1);
}

// One frame rate and how long to run at it. An empty expectedSteps means that the steps of single
// frames are not compared, only the total, and that only for a run of one full second.
struct StepCase {
  double fps;
  int frames;
  std::vector<int> expectedSteps;  // physics steps in each frame
};

// gtest finds this by argument-dependent lookup and uses it to name the case in failure messages;
// it has to stay in the namespace of StepCase.
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.frames << " frames at " << c.fps << " fps";
}

class PhysicsStepTest : public ::testing::TestWithParam<StepCase> {};

// Time left over from a frame is carried to the next. At 25 fps a frame lasts 0.04 s and holds two
// steps of 0.02 s. At 144 fps a frame lasts about 0.00694 s: three frames make 0.0208 s, so the
// third takes a step and keeps 0.0008 s; after six frames 0.0417 s have passed, so the sixth takes
// the second one.
TEST_P(PhysicsStepTest, FixedStepsPerFrameFollowTheAccumulator) {
  World world;
  const StepCase& c = GetParam();
  std::vector<int> steps;
  int total = 0;
  for (int i = 0; i < c.frames; ++i) {
    world.Tick(1.0 / c.fps);
    steps.push_back(world.time().physicsStepsThisFrame);
    total += world.time().physicsStepsThisFrame;
  }
  if (!c.expectedSteps.empty()) {
    EXPECT_EQ(steps, c.expectedSteps);
  }
  // Whatever the frame rate, one second of frames holds fifty steps.
  if (c.frames == int(c.fps)) {
    // Reached by the runs of 25, 50 and 144 frames, whose length equals their rate. The six-frame
    // run at 144 fps covers only a fraction of a second and is left out.
    EXPECT_EQ(total, 50);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FrameRates, PhysicsStepTest,
    ::testing::Values(StepCase{25, 25, std::vector<int>(25, 2)},
                      StepCase{50, 50, std::vector<int>(50, 1)}, StepCase{144, 144, {}},
                      // 2.88 frames per step: a step every second or third frame.
                      StepCase{144, 6, {0, 0, 1, 0, 0, 1}}),
    [](const auto& info) {
      // Test names must be unique and made of letters, digits and underscores. The frame count is
      // needed because 144 fps occurs twice, as fps144_144 and fps144_6.
      return "fps" + std::to_string(int(info.param.fps)) + "_" + std::to_string(info.param.frames);
    });

// Only the game's time is capped: deltaTime becomes 0.333 s, and 0.333 / 0.02 = 16.65 gives 16
// physics steps instead of 100. The unscaled delta and the real time still count the full two
// seconds.
TEST(WorldFrame, LongFrameIsCappedAtAThirdOfASecond) {
  World world;
  world.Tick(2.0);
  EXPECT_FLOAT_EQ(world.time().deltaTime, 0.333f);
  EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime, 2.0f);
  EXPECT_EQ(world.time().physicsStepsThisFrame, 16);
  EXPECT_NEAR(world.time().realTime, 2.0, 1e-9);
}

// Destroy only marks the object. Until the end of the tick that follows, handles, tag search and
// type search must all still find it; after that they must all miss it together, the component's
// own handle included.
TEST_F(WorldTest, DestroyedObjectIsFoundUntilTheEndOfItsFrame) {
  GameObject& o = world.CreateObject("doomed");
  o.SetTag(tags::kMyTower);
  ObjectRef ref = o.ref();
  Ref<Probe> probe(&o.AddComponent<Probe>());
  world.Tick(0.02);
  world.Destroy(ref);
  // Fully alive for the rest of the frame.
  EXPECT_TRUE(ref);
  EXPECT_EQ(world.FindWithTag(tags::kMyTower).size(), 1u);
  EXPECT_EQ(world.FindObjectOfType<Probe>(), probe.TryGet());
  world.Tick(0.02);  // asked between frames: due at the end of this one
  EXPECT_FALSE(ref);
  EXPECT_FALSE(probe);
  EXPECT_TRUE(world.FindWithTag(tags::kMyTower).empty());
  EXPECT_EQ(world.FindObjectOfType<Probe>(), nullptr);
  EXPECT_EQ(ref, ObjectRef());  // a destroyed handle compares as none
  // Testing a handle as a bool is the way to ask whether the object still exists; Get() on a dead
  // one throws instead of returning something unusable.
  EXPECT_THROW(ref.Get(), MissingReference);
}

// Only the root is destroyed by name, yet all four objects must go. C, two levels down, stands for
// the deep case: its handle turns none and its destroy step runs once, neither skipped nor
// repeated.
TEST_F(WorldTest, DestroyTakesChildrenAndRunsTheirDestroySteps) {
  Template t = LoadTemplateText(world, kHierarchy);
  ObjectRef root = world.Copy(t);
  ObjectRef grandchild = root->node().GetChild(0)->node().GetChild(0)->ref();
  Journal().clear();
  world.Destroy(root);
  world.Tick(0.02);
  EXPECT_FALSE(grandchild);
  EXPECT_TRUE(world.objects().empty());
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "destroy C"), 1);
}

// The delay counts in game time: after four ticks of 0.1 s only 0.4 s have passed, and the fifth
// reaches 0.5 s and removes the object at its end. The tick stays below the 0.333 s cap, so no
// time is cut off.
TEST_F(WorldTest, DelayedDestroyIsDueAtTheEndOfTheFirstFrameAfterTheDelay) {
  ObjectRef ref = world.CreateObject("later").ref();
  world.Destroy(ref, 0.5f);
  int frames = 0;
  // The limit of 100 frames makes the test fail instead of running forever if the object never
  // goes away.
  while (ref && frames < 100) {
    world.Tick(0.1);
    ++frames;
  }
  EXPECT_EQ(frames, 5);
}

// A none target breaks off the TargetUser's frame step alone. Three frames give three frame steps
// to the next component on the same object and to another object, but one log line, as the place
// of the error is the same each time.
TEST_F(WorldTest, MissingReferenceEndsOnlyThatStepAndIsLoggedOncePerPlace) {
  LogCapture log;
  GameObject& o = world.CreateObject("user");
  auto& user = o.AddComponent<test::TargetUser>();
  Probe& after = o.AddComponent<Probe>();
  Probe& other = world.CreateObject("other").AddComponent<Probe>();
  for (int i = 0; i < 3; ++i)
    world.Tick(0.02);
  EXPECT_EQ(user.reached, 0);
  EXPECT_EQ(after.frames, 3);  // the next component of the same object still runs
  EXPECT_EQ(other.frames, 3);
  EXPECT_EQ(log.Count("missing reference"), 1);
  // The line has to name the component type and the step, which is what leads a reader of the log
  // to the faulty wiring.
  EXPECT_EQ(log.Count("TargetUser frame step"), 1);
  // Once the reference is set, the step runs to its end.
  user.target = other.gameObject().ref();
  world.Tick(0.02);
  EXPECT_EQ(user.reached, 1);
}

// Destroyed objects leave the world's list and every step list at the frame's end; whatever
// their places, the others keep their creation order in the list and in the next frame's steps.
TEST(WorldDestroys, TheRestKeepTheirOrderWhereverTheDestroyedStood) {
  // A case names only the objects asked for. Which ones really go is worked out further down,
  // because a parent takes its child along.
  struct Case {
    const char* what;
    std::vector<std::string> destroyed;  // in the order they are asked for
  };
  const std::vector<Case> cases{
      {"the first", {"o0"}},
      {"the last", {"o3c"}},
      {"neighbours, asked newest first", {"o5", "o4"}},
      {"a parent whose child was made last", {"o3"}},
      {"a child, then its parent", {"o3c", "o3"}},
      {"every other one", {"o0", "o2", "o4", "o6"}},
      {"all of them", {"o0", "o1", "o2", "o3", "o4", "o5", "o6", "o7"}},
  };
  for (const Case& c : cases) {
    World world;
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i)
      names.push_back("o" + std::to_string(i));
    for (const std::string& name : names)
      world.CreateObject(name).AddComponent<Probe>().label = name;
    // A child made after every other object: its subtree is not together in creation order.
    world.CreateObject("o3c", world.FindByName("o3")).AddComponent<Probe>().label = "o3c";
    // Put last, as o3c is created last. `names` has to follow creation order, since the expected
    // lists are filtered out of it.
    names.push_back("o3c");
    // One frame before the destruction gets the first-frame steps out of the way, so that the
    // objects are already being stepped when some of them are removed.
    world.Tick(0.02);
    // Looking up by name works for the whole list only because objects asked to go stay findable
    // until the frame ends. In the case o3c, then o3, both requests reach the same subtree, which
    // must still be removed just once.
    for (const std::string& name : c.destroyed)
      world.Destroy(world.FindByName(name)->ref());
    world.Tick(0.02);

    std::vector<std::string> kept;
    for (const std::string& name : names) {
      // o3c also goes when only its parent was asked for: destroying o3 leaves o0, o1, o2, o4, o5,
      // o6 and o7, seven of the nine.
      bool gone = std::find(c.destroyed.begin(), c.destroyed.end(), name) != c.destroyed.end() ||
                  (name == "o3c" &&
                   std::find(c.destroyed.begin(), c.destroyed.end(), "o3") != c.destroyed.end());
      if (!gone) kept.push_back(name);
    }
    std::vector<std::string> listed, stepped, physics;
    for (const auto& o : world.objects())
      listed.push_back(o->name());
    Journal().clear();
    // A tick of 0.02 s holds one physics step, so each survivor should appear exactly once in both
    // step lists, and a name missing, doubled or out of place makes the comparison fail.
    world.Tick(0.02);
    for (const std::string& line : Journal()) {
      // rfind with position 0 is a starts-with test. The cut lengths 6 and 8 are those of "frame "
      // and "physics " with their blank, leaving just the label.
      if (line.rfind("frame ", 0) == 0) stepped.push_back(line.substr(6));
      if (line.rfind("physics ", 0) == 0) physics.push_back(line.substr(8));
    }
    EXPECT_EQ(listed, kept) << c.what;
    EXPECT_EQ(stepped, kept) << c.what;
    EXPECT_EQ(physics, kept) << c.what;
  }
}

// Being active counts through the hierarchy: switching b off hides c as well, although c's own
// flag is untouched. With b off, only a has the tag and no probe is found; with b on again the
// type search returns b's probe, the older of the two.
TEST_F(WorldTest, SearchesSeeOnlyActiveObjectsInCreationOrder) {
  GameObject& a = world.CreateObject("a");
  GameObject& b = world.CreateObject("b");
  GameObject& c = world.CreateObject("c", &b);
  for (GameObject* o : {&a, &b, &c})
    o->SetTag(tags::kGreen);
  b.AddComponent<Probe>().label = "b";
  c.AddComponent<Probe>().label = "c";
  EXPECT_EQ(world.FindWithTag(tags::kGreen), (std::vector<ObjectRef>{a.ref(), b.ref(), c.ref()}));
  b.SetActive(false);  // takes its child c with it
  EXPECT_EQ(world.FindWithTag(tags::kGreen), std::vector<ObjectRef>{a.ref()});
  EXPECT_EQ(world.FindObjectOfType<Probe>(), nullptr);
  // The search begins at b itself and by default passes over inactive objects, b included. Asked
  // to include them, it returns b's own probe before the child's.
  EXPECT_EQ(b.GetComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(b.GetComponentInChildren<Probe>(/*includeInactive=*/true)->label, "b");
  b.SetActive(true);
  EXPECT_EQ(world.FindObjectOfType<Probe>()->label, "b");
}

// A refused tag must not clear or replace the one already set: "engel" stays after "Engel" is
// turned down, and the log quotes the refused spelling.
TEST_F(WorldTest, UndeclaredTagIsLoggedAndLeavesTheTagUnchanged) {
  LogCapture log;
  GameObject& o = world.CreateObject("o");
  o.SetTag(tags::kEngel);
  o.SetTag("Engel");  // tags are case-sensitive
  EXPECT_EQ(o.tag(), "engel");
  EXPECT_TRUE(log.Contains("\"Engel\" is not declared"));
}

// LoadSceneNow replaces the scene inside the call, while LoadScene waits for the end of the frame.
// Asked between two ticks, it is due at the end of the second, so the old Spawner is still alive
// right after the request.
TEST_F(WorldTest, SceneLoadAtTheEndOfTheFrameReplacesEverything) {
  auto path = std::filesystem::path(KALE_TEST_FIXTURES) / "spawner_scene.json";
  world.content().SetRoot(KALE_TEST_FIXTURES);
  world.SetSceneFile("1", path);
  // An ASSERT, because the next line dereferences the Spawner that this load has to bring in.
  ASSERT_TRUE(world.LoadSceneNow("1"));
  ObjectRef spawner = world.FindByName("Spawner")->ref();
  world.Tick(0.02);
  world.LoadScene("1");
  EXPECT_TRUE(spawner);  // still this frame's
  world.Tick(0.02);
  EXPECT_FALSE(spawner);
  // The old handle is none while the name is found again, so this is a new object from the second
  // load and not a survivor of the first.
  ASSERT_NE(world.FindByName("Spawner"), nullptr);
  // Both ways of loading are counted: one immediate load and one at the end of a frame.
  EXPECT_EQ(world.scenesLoaded(), 2);
}

// A name with letters, a number with a leading zero and a path are all refused, so a resource name
// cannot lead to some other file. The three names differ and each gets its own log line.
TEST_F(WorldTest, ResourcesAreLevelTemplatesByNumberOnly) {
  LogCapture log;
  EXPECT_FALSE(world.LoadResource("level1"));
  EXPECT_FALSE(world.LoadResource("01"));
  EXPECT_FALSE(world.LoadResource("../scenes/1"));
  EXPECT_EQ(log.Count("no resource named"), 3);
}

// Reparenting leaves the child where it is in the world and works out a new local position. From
// the parent at (1, 2, 3) the child at (4, 0, 0) is (3, -2, -3) away; undoing the turn gives (3,
// -2, 3), and dividing by the scale of 2 gives (1.5, -1, 1.5).
TEST_F(WorldTest, ReparentingKeepsWorldPlacement) {
  GameObject& parent = world.CreateObject("parent");
  parent.node().SetPosition({1, 2, 3});
  parent.node().SetRotation(Quat::Euler(0, 90, 0));
  parent.node().SetLocalScale({2, 2, 2});
  GameObject& child = world.CreateObject("child");
  child.node().SetPosition({4, 0, 0});
  child.node().SetParent(&parent);
  EXPECT_TRUE(ApproxEqual(child.node().position(), {4, 0, 0}));
  // Undo the parent's placement: the +90 degrees about y turn world +x into local +z.
  EXPECT_TRUE(ApproxEqual(child.node().localPosition(), {1.5f, -1, 1.5f}));
  // A shift in world space is not multiplied by the parent's scale, so the child rises by exactly
  // 1.
  parent.node().TranslateWorld({0, 1, 0});
  EXPECT_TRUE(ApproxEqual(child.node().position(), {4, 1, 0}));
}

// A node's world placement is kept after a read; every change above it must show at the next
// read, exactly as the placement computed from scratch.
struct PlacementChange {
  // Also used as the suffix of the test's name, so it may hold only letters, digits and
  // underscores and must not occur twice.
  const char* name;
  // Runs after the leaf's placement has been read once. It may re-parent nodes, so the test looks
  // up the leaf's parent only afterwards.
  std::function<void(GameObject& root, GameObject& mid, GameObject& leaf, GameObject& other)> apply;
};

void PrintTo(const PlacementChange& c, std::ostream* os) {
  *os << c.name;
}

class KeptPlacement : public ::testing::TestWithParam<PlacementChange> {};

// Reads the leaf so that its placement is kept, applies one change, then compares the next read
// with values built from the local placements. At first the leaf is at about (2.73, 3, 2): root
// (1, 2, 3), mid (0, 1, 0) and the leaf's (2, 0, 0) turned by 30 degrees. Moving the root to (5,
// 0, 0) must give about (6.73, 1, -1).
TEST_P(KeptPlacement, FollowsEveryChangeAboveIt) {
  World world;
  GameObject& root = world.CreateObject("root");
  GameObject& mid = world.CreateObject("mid", &root);
  GameObject& leaf = world.CreateObject("leaf", &mid);
  GameObject& other = world.CreateObject("other");
  root.node().SetPosition({1, 2, 3});
  mid.node().SetLocalRotation(Quat::Euler(0, 30, 0));
  mid.node().SetLocalPosition({0, 1, 0});
  leaf.node().SetLocalPosition({2, 0, 0});
  other.node().SetPosition({-4, 0, 1});
  other.node().SetLocalRotation(Quat::Euler(10, 0, 0));
  (void)leaf.node().position();  // kept from here
  (void)leaf.node().rotation();
  (void)leaf.node().lossyScale();
  // Taken after the reads, so that a different stamp at the end can only come from the applied
  // change.
  uint64_t stamp = leaf.node().placementStamp();
  GetParam().apply(root, mid, leaf, other);
  const Node& n = leaf.node();
  const Node* p = n.parent() ? &n.parent()->node() : nullptr;
  Vec3 position = p ? p->TransformPoint(n.localPosition()) : n.localPosition();
  Quat rotation = n.localRotation();
  Vec3 scale = n.localScale();
  // Ancestors are multiplied in from the left while walking up. This groups the products
  // differently from a walk down from the root, so the last bits may differ and the comparison is
  // approximate.
  for (const GameObject* a = n.parent(); a; a = a->node().parent()) {
    rotation = (a->node().localRotation() * rotation).Normalized();
    scale = Scale(a->node().localScale(), scale);
  }
  EXPECT_TRUE(ApproxEqual(n.position(), position));
  // Compares where the rotations point, not their components, because a quaternion and its
  // negative describe the same turn.
  EXPECT_TRUE(ApproxEqual(n.rotation() * Vec3::Forward(), rotation * Vec3::Forward()));
  EXPECT_TRUE(ApproxEqual(n.lossyScale(), scale));
  // The stamp has to change in all the cases, since code that remembers it uses it to tell whether
  // the placement may have changed.
  EXPECT_NE(n.placementStamp(), stamp);
}

INSTANTIATE_TEST_SUITE_P(World, KeptPlacement,
                         ::testing::Values(
                             PlacementChange{"RootMoves",
                                             [](auto& r, auto&, auto&, auto&) {
                                               r.node().SetPosition({5, 0, 0});
                                             }},
                             PlacementChange{"MiddleTurns",
                                             [](auto&, auto& m, auto&, auto&) {
                                               m.node().Rotate({0, 45, 0});
                                             }},
                             PlacementChange{"RootScales",
                                             [](auto& r, auto&, auto&, auto&) {
                                               // Scaling the root also moves the leaf: its offset
                                               // of about (1.73, 1, -1) becomes (3.46, 3, -2),
                                               // which puts it at about (4.46, 5, 1).
                                               r.node().SetLocalScale({2, 3, 2});
                                             }},
                             PlacementChange{"LeafMovesItself",
                                             [](auto&, auto&, auto& l, auto&) {
                                               l.node().Translate({0, 0, 1});
                                             }},
                             PlacementChange{"LeafChangesParent",
                                             [](auto&, auto&, auto& l, auto& o) {
                                               // With the local placement kept, the leaf jumps in
                                               // the world: (2, 0, 0) below `other` at (-4, 0, 1)
                                               // comes out at (-2, 0, 1), as a turn about x leaves
                                               // that offset alone.
                                               l.node().SetParent(&o, /*keepWorldPlacement=*/false);
                                             }},
                             PlacementChange{"RootTurnsAfterTheMiddleWasRead",
                                             [](auto& r, auto& m, auto&, auto&) {
                                               (void)m.node().position();
                                               r.node().SetRotation(Quat::Euler(0, 0, 20));
                                             }},
                             PlacementChange{"MiddleTakesANegativeZero",
                                             [](auto&, auto& m, auto&, auto&) {
                                               // -0 compares equal to the 0 already there, yet the
                                               // stamp must change. A check for an unchanged write
                                               // therefore has to compare bits and cannot use ==.
                                               m.node().SetLocalPosition({-0.0f, 1, 0});
                                             }},
                             PlacementChange{"MiddleMovesUnderANewParent",
                                             [](auto&, auto& m, auto&, auto& o) {
                                               m.node().SetParent(&o);
                                               // `other` was no ancestor when the leaf was first
                                               // read. Its move must still reach the leaf, now two
                                               // levels below it.
                                               o.node().SetPosition({0, 7, 0});
                                             }},
                             // A node's own turn keeps its world position, its own move its world
                             // turn, until something above it changes.
                             PlacementChange{"LeafTurnsThenRootMoves",
                                             [](auto& r, auto&, auto& l, auto&) {
                                               l.node().Rotate({0, 20, 0});
                                               r.node().SetPosition({5, 0, 0});
                                             }},
                             PlacementChange{"LeafScalesThenMiddleMoves",
                                             [](auto&, auto& m, auto& l, auto&) {
                                               l.node().SetLocalScale({2, 1, 1});
                                               m.node().SetLocalPosition({0, 3, 0});
                                             }},
                             PlacementChange{"LeafMovesThenMiddleTurns",
                                             [](auto&, auto& m, auto& l, auto&) {
                                               l.node().SetLocalPosition({0, 0, 2});
                                               m.node().Rotate({0, 45, 0});
                                             }},
                             PlacementChange{"LeafMovesThenRootScales",
                                             [](auto& r, auto&, auto& l, auto&) {
                                               l.node().SetLocalPosition({0, 0, 2});
                                               r.node().SetLocalScale({2, 3, 2});
                                             }},
                             PlacementChange{"LeafTurnsThenMovesItself",
                                             [](auto&, auto&, auto& l, auto&) {
                                               l.node().Rotate({0, 20, 0});
                                               l.node().SetLocalPosition({1, 1, 0});
                                             }},
                             PlacementChange{"MiddleReadBetweenLeafTurnAndRootMove",
                                             [](auto& r, auto& m, auto& l, auto&) {
                                               l.node().Rotate({0, 20, 0});
                                               (void)m.node().position();
                                               // The read in between brings the middle node up to
                                               // date while the leaf's rotation is still out of
                                               // date. The root's turn must nevertheless reach
                                               // both.
                                               r.node().SetRotation(Quat::Euler(0, 0, 20));
                                             }},
                             PlacementChange{"LeafTurnsUnderANewParent",
                                             [](auto&, auto&, auto& l, auto& o) {
                                               l.node().Rotate({0, 20, 0});
                                               l.node().SetParent(&o, /*keepWorldPlacement=*/false);
                                             }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The world point of a local one, worked out level by level with the full sums, whatever the
// nodes hold: what TransformPoint must give to the bit, zero signs, infinities and NaNs included.
Vec3 TransformedBySums(const Node& node, Vec3 p) {
  // Goes from the node up to the root. At each level the point is scaled first, then turned, then
  // shifted; another order gives a different point as soon as a turn meets an uneven scale.
  for (const Node* n = &node; n; n = n->parent() ? &n->parent()->node() : nullptr)
    p = n->localPosition() + n->localRotation() * Scale(n->localScale(), p);
  return p;
}

// The local point of a world one, each node from the root down undoing its own placement with
// the full sums.
Vec3 UndoneBySums(const Node& node, Vec3 q) {
  // Collected from the node upwards and then walked backwards, because the outermost placement was
  // applied last and has to be undone first.
  std::vector<const Node*> chain;
  for (const Node* n = &node; n; n = n->parent() ? &n->parent()->node() : nullptr)
    chain.push_back(n);
  // An axis with scale 0 has no inverse; it yields 0 here instead of an infinity or NaN. The
  // comparison also catches -0.
  auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Node& n = **it;
    // The reverse of the forward order: take off the shift, undo the turn, then divide by the
    // scale.
    Vec3 p = n.localRotation().Inverse() * (q - n.localPosition());
    q = {safeDiv(p.x, n.localScale().x), safeDiv(p.y, n.localScale().y),
         safeDiv(p.z, n.localScale().z)};
  }
  return q;
}

// Grouping nodes (at +0, unturned, unscaled) sit in most hierarchies; a point handed through
// them, either way, must come out exactly as through the sums, also where a -0 or a non-finite
// value shows.
TEST(TransformPoint, ThroughGroupingNodesEitherWayEqualsTheSumsToTheBit) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vec3 local;
  };
  // Values for which skipping a node's arithmetic could show: adding +0 to -0 gives +0, infinity
  // times 0 gives NaN, and 1e-40 lies below the smallest normal float and would vanish if rounded
  // to zero.
  const Case points[] = {{"plain", {1.5f, -2, 3}},
                         {"zeros", {0, 0, 0}},
                         {"negativeZeros", {-0.0f, -0.0f, -0.0f}},
                         {"mixedZeros", {-0.0f, 2, 0}},
                         {"infinite", {inf, 1, -0.0f}},
                         {"nan", {nan, 0, -0.0f}},
                         {"tiny", {1e-40f, -1e-40f, 0}}};
  struct Chain {
    const char* name;
    std::function<void(GameObject& top, GameObject& group, GameObject& leaf)> place;
  };
  const Chain chains[] = {
      {"allGrouping", [](auto&, auto&, auto&) {}},
      {"groupUnderTurnedTop",
       [](auto& t, auto&, auto&) {
         // A node above the group that really does something: the plain point (1.5, -2, 3) turns
         // to (3, -2, -1.5) and shifts to about (3, -2, 0.5).
         t.node().SetLocalRotation(Quat::Euler(0, 90, 0));
         t.node().SetLocalPosition({0, -0.0f, 2});
       }},
      {"groupAtNegativeZero",  // not a grouping node: its position's sign bit is set
       [](auto&, auto& g, auto&) {
         g.node().SetLocalPosition({-0.0f, 0, 0});
       }},
      {"groupNearlyUnscaled",
       [](auto&, auto& g, auto&) {
         // This literal rounds to the next float above 1. The group is therefore scaled, if only
         // just, and a comparison with a tolerance would wrongly treat it as unscaled.
         g.node().SetLocalScale({1, 1, 1.0000001f});
       }},
      {"leafTurnedAndScaled", [](auto&, auto&, auto& l) {
         l.node().SetLocalRotation(Quat::Euler(30, 0, 10));
         l.node().SetLocalScale({2, 0.5f, 1});
       }}};
  // Five chains, seven points, three nodes and two directions make 210 comparisons. Starting from
  // the leaf, the group and the top covers paths of three, two and one level.
  for (const Chain& chain : chains)
    for (const Case& point : points) {
      // A new world for each combination, so that nothing kept from an earlier one can influence
      // the result.
      World world;
      GameObject& top = world.CreateObject("top");
      GameObject& group = world.CreateObject("group", &top);
      GameObject& leaf = world.CreateObject("leaf", &group);
      chain.place(top, group, leaf);
      for (const Node* n : {&leaf.node(), &group.node(), &top.node()}) {
        for (bool inverse : {false, true}) {
          Vec3 got =
              inverse ? n->InverseTransformPoint(point.local) : n->TransformPoint(point.local);
          Vec3 want = inverse ? UndoneBySums(*n, point.local) : TransformedBySums(*n, point.local);
          // Compared by bits because == would accept -0 for 0 and would reject a NaN even where
          // both sides hold the same one.
          EXPECT_TRUE(SameBits(got, want))
              << chain.name << " " << point.name << (inverse ? " into " : " from ")
              << n->gameObject().name() << ": (" << got.x << ", " << got.y << ", " << got.z
              << ") for (" << want.x << ", " << want.y << ", " << want.z << ")";
        }
      }
    }
}

// Animation writes every bone every frame, most of them where they already stand: the same
// placement written again leaves the kept placement of the node and its subtree alone.
TEST(KeptPlacementUnchanged, SamePlacementWrittenAgainKeepsTheStamps) {
  World world;
  GameObject& root = world.CreateObject("root");
  GameObject& mid = world.CreateObject("mid", &root);
  GameObject& leaf = world.CreateObject("leaf", &mid);
  root.node().SetPosition({1, 2, 3});
  mid.node().SetLocalPosition({0, 1, 0});
  mid.node().SetLocalScale({2, 2, 2});
  leaf.node().SetLocalPosition({2, 0, 0});
  uint64_t midStamp = mid.node().placementStamp();
  uint64_t leafStamp = leaf.node().placementStamp();
  mid.node().SetLocalPosition({0, 1, 0});
  mid.node().SetLocalScale({2, 2, 2});
  // The leaf was never turned, so identity is what it already holds, and writing it counts as no
  // change.
  leaf.node().SetLocalRotation(Quat::Identity());
  // This write goes through world space: (5, 3, 3) is turned back into a local position, which
  // must come out as exactly (2, 0, 0) again for the stamp to stay. The numbers are small whole
  // ones that floats hold exactly.
  leaf.node().SetPosition(leaf.node().position());
  EXPECT_EQ(mid.node().placementStamp(), midStamp);
  EXPECT_EQ(leaf.node().placementStamp(), leafStamp);
  // A real change, to show that the stamps are not simply frozen. Only the middle node is written,
  // yet the leaf's stamp changes and its z goes from 3 to 4.
  mid.node().SetLocalPosition({0, 1, 1});
  EXPECT_NE(leaf.node().placementStamp(), leafStamp);
  EXPECT_TRUE(ApproxEqual(leaf.node().position(), {5, 3, 4}));
}

// The world turn and scale of a node worked out from scratch, level by level from the root.
Quat TurnedBySums(const Node& n) {
  // The root's own rotation is returned as it is, and below it each product is normalized level by
  // level. Both the grouping and the places where it normalizes matter, since the result is
  // compared to the bit.
  if (!n.parent()) return n.localRotation();
  return (TurnedBySums(n.parent()->node()) * n.localRotation()).Normalized();
}
Vec3 ScaledBySums(const Node& n) {
  // Multiplies from the root downwards for the same reason: floating-point products grouped
  // another way may differ in the last bit.
  if (!n.parent()) return n.localScale();
  return Scale(ScaledBySums(n.parent()->node()), n.localScale());
}

// Long runs of moves, turns, scalings and re-parentings over a small tree, with reads of some
// nodes in between (so that some stay kept and others not): every read gives, to the bit, what
// the placements give from scratch, and a stamp read again unchanged comes with the very same
// placement.
TEST(KeptPlacement, AnyRunOfChangesAndReadsGivesThePlacementFromScratchToTheBit) {
  // Short tables make it likely that a node is given the value it already holds, so writes that
  // change nothing are mixed in with real ones. The entries with -0 and the scale just above 1
  // catch comparisons that are too loose.
  const Vec3 places[] = {{0, 0, 0}, {-0.0f, 0, -0.0f}, {1, 2, 3}, {-2.5f, 0, 4}, {0, 1, 0}};
  const Vec3 turns[] = {{0, 0, 0}, {0, 90, 0}, {0, 200, 0}, {30, 0, 10}, {-45, 15, 0}};
  const Vec3 scales[] = {{1, 1, 1}, {2, 2, 2}, {2, 1, 0.5f}, {1, 1, 1.0000001f}};
  auto pick = [](Random& r, const auto& table) {
    // The index relies on the upper bound of Range being exclusive: for a table of five it must
    // give 0 to 4. The same holds for the other indices drawn below.
    return table[size_t(r.Range(0, int(std::size(table))))];
  };
  // Fixed seeds make a failure repeatable, and the text in `at` gives the seed, step and node to
  // look for. Forty seeds of 300 steps make 12000 steps.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& arm = world.CreateObject("arm", &root);
    GameObject& hand = world.CreateObject("hand", &arm);
    GameObject& thumb = world.CreateObject("thumb", &arm);
    GameObject& leg = world.CreateObject("leg", &root);
    GameObject& other = world.CreateObject("other");
    std::vector<GameObject*> all{&root, &arm, &hand, &thumb, &leg, &other};
    // What the previous read of a node returned. Stamp 0 marks a node not read yet, so a first
    // read must not come with stamp 0, or it would be compared with these defaults.
    struct Seen {
      uint64_t stamp = 0;
      Vec3 position, scale;
      Quat rotation;
    };
    std::vector<Seen> seen(all.size());
    Random random(seed);
    for (int step = 0; step < 300; ++step) {
      size_t which = size_t(random.Range(0, int(all.size())));
      Node& n = all[which]->node();
      std::string at = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " +
                       all[which]->name();
      // Draws 0 to 8: six kinds of change, while 6, 7 and 8 fall to the default and read. About a
      // third of the steps are reads, so several changes usually pile up between two reads of the
      // same node.
      switch (random.Range(0, 9)) {
        case 0:
          n.SetLocalPosition(pick(random, places));
          break;
        case 1:
          n.SetLocalRotation(Quat::Euler(pick(random, turns)));
          break;
        case 2:
          n.SetLocalScale(pick(random, scales));
          break;
        case 3:
          n.SetPosition(pick(random, places));
          break;
        case 4:
          n.SetRotation(Quat::Euler(pick(random, turns)));
          break;
        case 5: {
          // One time in four the node becomes a root; otherwise one of the six objects is drawn,
          // and this 6 has to follow the size of `all`.
          GameObject* to = random.Range(0, 4) == 0 ? nullptr : all[size_t(random.Range(0, 6))];
          bool under = false;  // a node cannot go below itself
          // Climbs from the new parent to its root and starts with the parent itself, so drawing
          // the node as its own parent is caught too. Putting root under hand, for example, is
          // found by way of arm unless the tree has changed; the step then does nothing.
          for (GameObject* a = to; a && !under; a = a->node().parent())
            under = a == all[which];
          if (!under) n.SetParent(to, random.Range(0, 2) == 0);
          break;
        }
        default: {
          Vec3 position = n.position();
          Quat rotation = n.rotation();
          Vec3 scale = n.lossyScale();
          // Read after the three values, so that it belongs to the placement just returned.
          uint64_t stamp = n.placementStamp();
          const Node* p = n.parent() ? &n.parent()->node() : nullptr;
          // A root's world position has to be its local position unchanged. Passing it through any
          // sum could already turn a -0 into 0.
          EXPECT_TRUE(
              SameBits(position, p ? TransformedBySums(*p, n.localPosition()) : n.localPosition()))
              << at;
          EXPECT_TRUE(SameBits(rotation, TurnedBySums(n))) << at;
          EXPECT_TRUE(SameBits(scale, ScaledBySums(n))) << at;
          Vec3 point = pick(random, places);
          EXPECT_TRUE(SameBits(n.TransformPoint(point), TransformedBySums(n, point))) << at;
          Seen& last = seen[which];
          // Checked in one direction only: an unchanged stamp promises an unchanged placement,
          // while a new stamp may well come with the same values.
          if (stamp == last.stamp) {
            EXPECT_TRUE(SameBits(position, last.position) && SameBits(rotation, last.rotation) &&
                        SameBits(scale, last.scale))
                << at << ": the stamp stayed but the placement changed";
          }
          last = {stamp, position, scale, rotation};
        }
      }
    }
  }
}

// A soldier looks at its target every frame, mostly in the very same direction: each look must
// still turn the node that way, whatever turned it, or its parent, in between.
TEST(LookAt, EveryLookTurnsTheNodeEvenTowardsTheSameDirection) {
  // The direction to the target has length 5, so the soldier should face (0.6, 0, 0.8). The look
  // is repeated after the soldier was turned and again after its parent was; a LookAt that skipped
  // a direction it had already been given would leave the wrong facing.
  World world;
  GameObject& parent = world.CreateObject("parent");
  GameObject& soldier = world.CreateObject("soldier", &parent);
  soldier.node().SetPosition({1, 0, 1});
  auto facing = [&] { return soldier.node().forward(); };
  Vec3 target{4, 0, 5};  // straight along (3, 0, 4) from the soldier
  soldier.node().LookAt(target);
  EXPECT_TRUE(ApproxEqual(facing(), {0.6f, 0, 0.8f}));
  soldier.node().SetRotation(Quat::Euler(0, 200, 0));  // turned by other code
  soldier.node().LookAt(target);
  EXPECT_TRUE(ApproxEqual(facing(), {0.6f, 0, 0.8f}));
  parent.node().SetLocalRotation(Quat::Euler(0, 90, 0));  // the soldier turns with its parent
  // The parent's turn about the origin carried the soldier to (1, 0, -1). It is put back so that
  // the direction to the target is (3, 0, 4) again.
  soldier.node().SetPosition({1, 0, 1});
  soldier.node().LookAt(target);
  EXPECT_TRUE(ApproxEqual(facing(), {0.6f, 0, 0.8f}));
  // From (1, 0, 1) this is straight along -z, a different direction, which must also be followed
  // after the repeated ones.
  soldier.node().LookAt({1, 0, -4});
  EXPECT_TRUE(ApproxEqual(facing(), {0, 0, -1}));
}

// An object is active only if its own flag and those of all its ancestors are on. The test changes
// either side separately, by flag and by re-parenting, and counts frame steps to show that the
// stepping follows.
TEST(KeptActivity, FollowsOwnFlagsAndParentsAndStopsSteps) {
  World world;
  GameObject& parent = world.CreateObject("parent");
  GameObject& child = world.CreateObject("child");
  auto& probe = child.AddComponent<Probe>();
  probe.label = "child";
  world.Tick(1.0 / 60);
  ASSERT_EQ(probe.frames, 1);
  parent.SetActive(false);
  // The child's own flag is still on here; it becomes inactive merely by moving under an inactive
  // parent.
  child.node().SetParent(&parent);
  EXPECT_FALSE(child.activeInHierarchy());
  world.Tick(1.0 / 60);
  EXPECT_EQ(probe.frames, 1) << "an object under an inactive parent takes no steps";
  parent.SetActive(true);
  EXPECT_TRUE(child.activeInHierarchy());
  child.SetActive(false);
  // Switching the parent off and on must not switch on a child that was turned off itself.
  parent.SetActive(false);
  parent.SetActive(true);
  EXPECT_FALSE(child.activeInHierarchy()) << "its own flag is still off";
  // Leaving the parent doesn't restore the child either, as its own flag is what holds it back.
  child.node().SetParent(nullptr);
  EXPECT_FALSE(child.activeInHierarchy());
  child.SetActive(true);
  world.Tick(1.0 / 60);
  // Of the three ticks only the first and the last found the child active, hence two.
  EXPECT_EQ(probe.frames, 2);
}

}  // namespace
}  // namespace kale

namespace kale {
namespace {

using test::Journal;
using test::Probe;

// "@hex" in Holder yields a template of the live Hex object, and copying it clones Hex and Cap as
// they are now. References within the copied subtree move to the clones, those leading out of it
// stay where they were, and the creation and enable steps run as for a template loaded from text.
TEST_F(WorldTest, CopyOfALiveObjectClonesItsValuesAndRemapsInnerReferences) {
  Template t = LoadTemplateText(world, R"({"objects": [{"name": "Level", "children": [
      {"id": "hex", "name": "Hex", "position": [2, 0, 3],
       "components": [{"type": "Probe", "label": "hex", "target": "@hex/Cap"}],
       "children": [{"name": "Cap", "components": [{"type": "Probe", "label": "cap", "target": "@out"}]}]},
      {"id": "out", "name": "Outside"},
      {"name": "Holder", "components": [{"type": "Wiring2", "source": "@hex"}]}]}]})");
  ObjectRef level = world.Copy(t);
  GameObject* hex = level->node().GetChild(0);
  // This value is nowhere in the JSON text, so finding 42 in the copy proves that it was taken
  // from the live object.
  hex->GetComponent<Probe>()->frames = 42;  // values are taken as they stand
  Template live = world.FindObjectOfType<Wiring2>()->source;
  ASSERT_TRUE(live);
  EXPECT_EQ(live.name(), "Hex");
  Journal().clear();
  // Without a placement the copy keeps (2, 0, 3) but becomes a root, not another child of Level.
  ObjectRef copy = world.Copy(live);
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"create hex", "create cap", "enable hex", "enable cap"}));
  EXPECT_TRUE(ApproxEqual(copy->node().position(), {2, 0, 3}));
  EXPECT_EQ(copy->node().parent(), nullptr);
  Probe* p = copy->GetComponent<Probe>();
  EXPECT_EQ(p->frames, 42);
  GameObject* cap = copy->node().GetChild(0);
  // Hex pointed at its own Cap, so the copied Hex must point at the copied Cap and not at the
  // original.
  EXPECT_EQ(p->target, cap->ref());                                                 // into the copy
  // "Outside" is not part of the copied subtree; the copied Cap goes on pointing at the same
  // object, Level's child number 1.
  EXPECT_EQ(cap->GetComponent<Probe>()->target, level->node().GetChild(1)->ref());  // kept
  // A position and rotation passed along replace those of the live object.
  ObjectRef placed = world.Copy(live, {0, 1, 0}, Quat::Identity());
  EXPECT_TRUE(ApproxEqual(placed->node().position(), {0, 1, 0}));
}

}  // namespace
}  // namespace kale
