// Controller files: refused at content load when missing or damaged, and the example
// controllers that the game's content plays.
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "tests/engine/animation/anim_fixture.h"

namespace kale::test {
namespace {

// The value is pasted into the JSON as it is, so a name has to bring its own quotes and a bare 3
// makes a number. The Animator sits on a child so that a load error has a path to spell out,
// Soldier/Model/Animator.
std::string SceneNaming(const std::string& controllerValue) {
  return R"({"objects": [{"name": "Soldier", "children": [{"name": "Model", "components": [
           {"type": "Animator", "controller": )" +
         controllerValue + "}]}]}]}";
}

constexpr const char* kGood = R"({
  "bools": {"walk": false}, "triggers": ["v"],
  "layers": [{"default": "idle", "states": [{"name": "idle"}, {"name": "walk"}],
    "transitions": [{"from": "idle", "to": "walk", "when": ["walk"]}]}]})";

// Each case breaks a single thing, so that the reason found in the error can only come from that.
// A refused load must return no value and say where in the scene the controller is named, what is
// wrong and, if there is a file, which one.
TEST(ControllerContent, DamagedOrMissingControllerIsRefusedAtLoadWithTheFieldNamed) {
  struct Case {
    const char* name;
    const char* file;  // written as animators/bad.json; null: no file
    // Raw JSON for the scene's "controller" field, quotes included.
    const char* value;
    // A piece of the expected message, not all of it, so the wording around it may change.
    const char* reason;
  };
  // The numbers are chosen to break a rule plainly: an event at 1.2 s in a clip of 0.8 s, and a
  // key at 0.5 s followed by one at 0.2 s.
  const Case cases[] = {
      {"missing file", nullptr, R"("animators/bad")", "no such content file"},
      {"not a name", nullptr, "3", "expected a controller name"},
      {"syntax error", R"({"layers": [)", R"("animators/bad")", "syntax error"},
      {"no layers", R"({"bools": {"walk": false}})", R"("animators/bad")", "\"layers\""},
      {"undeclared parameter",
       R"({"bools": {"walk": false}, "layers": [{"states": [{"name": "idle"}, {"name": "walk"}],
          "transitions": [{"from": "idle", "to": "walk", "when": ["walkk"]}]}]})",
       R"("animators/bad")", "\"walkk\" is not a declared parameter"},
      {"unknown state",
       R"({"bools": {"walk": false}, "layers": [{"states": [{"name": "idle"}],
          "transitions": [{"from": "idle", "to": "run", "when": ["walk"]}]}]})",
       R"("animators/bad")", "no state named \"run\""},
      {"trigger tested false",
       R"({"triggers": ["v"], "layers": [{"states": [{"name": "idle"}, {"name": "won"}],
          "transitions": [{"from": "idle", "to": "won", "when": ["!v"]}]}]})",
       R"("animators/bad")", "a trigger can only be tested for being set"},
      {"transition that would fire every frame",
       R"({"layers": [{"states": [{"name": "idle"}, {"name": "won"}],
          "transitions": [{"from": "any", "to": "won"}]}]})",
       R"("animators/bad")", "needs a condition"},
      {"event outside its clip",
       R"({"layers": [{"states": [{"name": "chop", "clip": {"length": 0.8, "loop": true,
          "events": [{"time": 1.2, "operation": "ChopTower"}]}}]}]})",
       R"("animators/bad")", "lies outside the clip"},
      {"keys out of order",
       R"({"layers": [{"states": [{"name": "chop", "clip": {"length": 1, "tracks": [
          {"path": "Axe", "property": "rotation", "keys": [[0.5, [0, 0, 0]], [0.2, [9, 0, 0]]]}]}}]}]})",
       R"("animators/bad")", "key times must increase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for every case, so a bad.json from one case cannot turn up in another that
    // expects no file.
    ScratchContent content;
    if (c.file) content.Write("animators/bad", c.file);
    ContentLibrary library(content.root());
    auto loaded = library.LoadText(SceneNaming(c.value), "scene.json");
    EXPECT_FALSE(loaded.value);
    // The error begins with the name passed to LoadText and then the path down to the field.
    EXPECT_NE(loaded.error.find("scene.json: Soldier/Model/Animator.controller: "),
              std::string::npos)
        << loaded.error;
    EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << loaded.error;
    // When the fault lies in the scene or the file does not exist, the check for the controller's
    // file name does not apply.
    if (c.file) {
      EXPECT_NE(loaded.error.find("bad.json"), std::string::npos) << loaded.error;
    }
  }
}

// Follows a controller name from scene text through load and copy to a playing animator. The
// parameter is set on the copy, so the state change shows that the copy has a working state
// machine and not just the name.
TEST(ControllerContent, CopiedAnimatorPlaysTheControllerItsContentNames) {
  ScratchContent content;
  content.Write("animators/good", kGood);
  World world(WorldConfig{content.root(), {}, 1});
  auto loaded = world.content().LoadText(SceneNaming(R"("animators/good")"), "scene.json");
  // The error goes into the failure message, because without a value there is nothing to copy and
  // the test has to stop here.
  ASSERT_TRUE(loaded.value) << loaded.error;
  ObjectRef soldier = world.Copy(loaded.value);
  Animator* a = soldier->GetComponentInChildren<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->controller.name(), "animators/good");
  a->SetBool("walk", true);
  world.Tick(0.1);
  EXPECT_EQ(a->CurrentStateName(), "walk");
}

// The parameters that the game's components set, by controller.
TEST(ControllerContent, ExampleControllersDeclareTheParametersTheGameSets) {
  std::vector<std::string> builderTriggers{"v", "d"};
  // Builds "b0" to "b26". A trigger missing from the controller would be ignored at run time with
  // only a log line, so it is caught here instead.
  for (int k = 0; k < 27; ++k)
    builderTriggers.push_back("b" + std::to_string(k));
  struct Case {
    const char* name;
    std::vector<std::string> bools;
    std::vector<std::string> triggers;
  };
  const Case cases[] = {
      {"animators/builder", {"walk", "idle", "chop", "fall"}, builderTriggers},
      {"animators/soldier", {"r", "a", "i"}, {"v", "d"}},
      {"animators/label", {}, {"scale"}},
      {"animators/flash", {}, {"color"}},
  };
  // This reads the game's own content folder, not a scratch one, so an edit to those controllers
  // can break this test.
  ContentLibrary library(KALE_CONTENT_DIR);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto controller = AnimatorController::Load(library, c.name, error);
    ASSERT_TRUE(controller) << error;
    for (const auto& b : c.bools) {
      int p = controller->FindParameter(b);
      // This has to stop the test: a negative index turned into size_t would read far outside the
      // parameter list.
      ASSERT_GE(p, 0) << b;
      // The kind matters as much as the name, since setting a trigger as a bool, or the reverse,
      // is ignored.
      EXPECT_EQ(controller->parameters[size_t(p)].kind, ParameterKind::Bool) << b;
    }
    for (const auto& t : c.triggers) {
      int p = controller->FindParameter(t);
      ASSERT_GE(p, 0) << t;
      EXPECT_EQ(controller->parameters[size_t(p)].kind, ParameterKind::Trigger) << t;
    }
  }
}

TEST(ControllerContent, BuilderStrikesOncePerChopAndGetsUpAfterItsFall) {
  World world(WorldConfig{KALE_CONTENT_DIR, {}, 1});
  GameObject& builder = world.CreateObject("Builder");
  GameObject& body = world.CreateObject("Body", &builder);
  world.CreateObject("RightArm", &body);
  GameObject& canvas = world.CreateObject("Canvas", &builder);
  GameObject& icons = world.CreateObject("Icons", &canvas);
  // One child for each icon number from 0 to 26, the same range as the triggers "b0" to "b26".
  for (int k = 0; k < 27; ++k)
    world.CreateObject(std::to_string(k), &icons);
  auto& counter = builder.AddComponent<AnimTestCounter>();
  Animator& a = builder.AddComponent<Animator>();
  ASSERT_TRUE(a.SetController("animators/builder"));

  a.SetBool("idle", false);
  a.SetBool("chop", true);
  // 150 frames make 2.5 s, and 2.5 / 0.8 is a little over three, so the fourth chop has only just
  // begun and has not struck.
  RunFrames(world, 150, 1.0 / 60);  // 2.5 s: three strikes of a 0.8 s chop
  EXPECT_EQ(a.CurrentStateName(0), "chop");
  EXPECT_EQ(counter.chops, 3);

  a.SetTrigger("b5");  // an icon pops on its own layer while the body chops
  world.Tick(1.0 / 60);
  EXPECT_EQ(a.CurrentStateName(0), "chop");
  // The body is layer 0, and the icon of "b5" plays on layer 6.
  EXPECT_EQ(a.CurrentStateName(6), "pop");

  a.SetBool("chop", false);
  a.SetBool("fall", true);
  // 45 frames are 0.75 s, short of the 1 s fall, so GetUp must not have been called yet.
  RunFrames(world, 45, 1.0 / 60);
  EXPECT_EQ(a.CurrentStateName(0), "fall");
  EXPECT_EQ(counter.getUps, 0);
  RunFrames(world, 45, 1.0 / 60);  // the fall (1 s) ends with GetUp, which clears "fall"
  EXPECT_EQ(counter.getUps, 1);
  // Both halves together make 1.5 s. The state can only be left because GetUp cleared the bool, so
  // a missing event would keep the builder down.
  EXPECT_EQ(a.CurrentStateName(0), "idle");

  a.SetTrigger("v");
  world.Tick(1.0 / 60);
  EXPECT_EQ(a.CurrentStateName(0), "victory");
}

TEST(ControllerContent, SoldierBlowSwingsItsWeaponAndLandsOncePerAttack) {
  World world(WorldConfig{KALE_CONTENT_DIR, {}, 1});
  GameObject& soldier = world.CreateObject("Soldier");
  world.CreateObject("Body", &soldier);
  GameObject& weapon = world.CreateObject("Weapon", &soldier);
  // A rest position away from zero, so that going back to rest can be told from being reset to the
  // origin.
  const Vec3 rest{0.35f, 0.9f, 0.2f};
  weapon.node().SetLocalPosition(rest);
  auto& counter = soldier.AddComponent<AnimTestCounter>();
  Animator& a = soldier.AddComponent<Animator>();
  ASSERT_TRUE(a.SetController("animators/soldier"));

  a.SetBool("a", true);
  float reach = 0;
  for (int i = 0; i < 96; ++i) {  // 1.6 s: two blows
    world.Tick(1.0 / 60);
    // The greatest reach over the whole run is kept, because the blade may be anywhere in its
    // swing when the loop ends.
    reach = std::max(reach, weapon.node().localPosition().z);
  }
  EXPECT_EQ(counter.hits, 2);
  // The weapon rests at z 0.2, so passing 0.7 means it moved more than half a unit forward.
  EXPECT_GT(reach, 0.7f);  // the blade swings out in front of the soldier

  a.SetBool("a", false);
  a.SetBool("r", true);
  world.Tick(1.0 / 60);
  EXPECT_EQ(a.CurrentStateName(), "run");
  // Compared exactly: once the attack is left, the weapon must have the position it was given
  // before, not one from somewhere in the swing.
  EXPECT_EQ(weapon.node().localPosition(), rest);
}

}  // namespace
}  // namespace kale::test
