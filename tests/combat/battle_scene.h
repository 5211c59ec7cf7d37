// A small battlefield on a real World (physics, animation and all): a match controller with its
// labels, fill and flash images, two bases, two builders with their castles and spawn pads, and
// helpers to put soldiers on it. The game's own prefabs and animators are used; the content root
// has no levels, so the level loader in the scene loads nothing.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "combat/cornerman_manager.h"
#include "combat/nexus.h"
#include "combat/rocket.h"
#include "combat/weapon.h"
#include "engine/animation/animator.h"
#include "engine/log.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"
#include "tests/support/ticks.h"

namespace kale::battle {

// The game's prefabs, animators and materials, without levels or scenes.
inline const std::filesystem::path& ContentRoot() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      path = std::filesystem::temp_directory_path() /
             ("kale-battle-content-" + std::to_string(::getpid()));
      std::filesystem::remove_all(path);
      std::filesystem::create_directories(path);
      std::filesystem::path content = KALE_CONTENT_DIR;
      for (const char* name : {"prefabs", "animators", "materials.json", "sounds.json"})
        std::filesystem::create_symlink(content / name, path / name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
  };
  static Folder folder;
  return folder.path;
}

// The scene: blue builds at the south end and attacks the green base at the north end.
inline const char* kSceneJson = R"({"objects": [{"name": "Field", "children": [
  {"name": "App", "components": [{"type": "GameManager"}]},
  {"id": "match", "name": "Match", "components": [{"type": "MyGameManager", "gameState": "Start",
    "blueAIManager": "@blue", "greenAIManager": "@green",
    "blueMeleeCreepText": "@blueMelee", "blueRangedCreepText": "@blueRanged",
    "greenMeleeCreepText": "@greenMelee", "greenRangedCreepText": "@greenRanged",
    "playerFillImage": "@playerFill", "greenFillImage": "@greenFill",
    "playerDiamondWhite": "@playerFlash", "greenDiamondWhite": "@greenFlash"}]},
  {"name": "Clock", "components": [{"type": "tester"}]},
  {"id": "blueMelee", "name": "BlueMeleeText",
   "components": [{"type": "Text"}, {"type": "Animator", "controller": "animators/label"}]},
  {"id": "blueRanged", "name": "BlueRangedText",
   "components": [{"type": "Text"}, {"type": "Animator", "controller": "animators/label"}]},
  {"id": "greenMelee", "name": "GreenMeleeText",
   "components": [{"type": "Text"}, {"type": "Animator", "controller": "animators/label"}]},
  {"id": "greenRanged", "name": "GreenRangedText",
   "components": [{"type": "Text"}, {"type": "Animator", "controller": "animators/label"}]},
  {"id": "playerFill", "name": "PlayerFill", "components": [{"type": "Image"}]},
  {"id": "greenFill", "name": "GreenFill", "components": [{"type": "Image"}]},
  {"id": "playerFlash", "name": "PlayerFlash",
   "components": [{"type": "Image"}, {"type": "Animator", "controller": "animators/flash"}]},
  {"id": "greenFlash", "name": "GreenFlash",
   "components": [{"type": "Image"}, {"type": "Animator", "controller": "animators/flash"}]},
  {"id": "blueBase", "name": "BlueBase", "tag": "blueDiamond", "position": [0, 0, -30],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 3, 3], "center": [0, 1.5, 0]},
                  {"type": "Nexus"}],
   "children": [{"name": "Diamond"}, {"name": "Plinth"}, {"id": "blueLookAt", "name": "LookAt"}]},
  {"id": "greenBase", "name": "GreenBase", "tag": "greenDiamond", "position": [0, 0, 30],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 3, 3], "center": [0, 1.5, 0]},
                  {"type": "Nexus"}],
   "children": [{"name": "Diamond"}, {"name": "Plinth"}, {"id": "greenLookAt", "name": "LookAt"}]},
  {"id": "bluePad", "name": "BluePad", "position": [-5, 0, -20]},
  {"id": "greenPad", "name": "GreenPad", "position": [5, 0, 20]},
  {"id": "blue", "name": "BlueBuilder", "position": [0, 0, -22], "components": [
    {"type": "AIManager", "enabled": false, "midMan": "Player", "SimpleTrail": "@blue",
     "kale": "@blueCastle", "meleeCreep": "prefabs/soldier_blue", "spawnPointMelee": "@bluePad",
     "enemyBase": "@greenBase", "enemyBaseLookAtPos": "@greenLookAt", "enemyAI": "@green",
     "myNexus": "@blueBase"},
    {"type": "WeaponTrail"}, {"type": "NavAgent", "enabled": false}]},
  {"id": "green", "name": "GreenBuilder", "position": [0, 0, 22], "components": [
    {"type": "AIManager", "enabled": false, "midMan": "Green", "SimpleTrail": "@green",
     "kale": "@greenCastle", "meleeCreep": "prefabs/soldier_green", "spawnPointMelee": "@greenPad",
     "enemyBase": "@blueBase", "enemyBaseLookAtPos": "@blueLookAt", "enemyAI": "@blue",
     "myNexus": "@greenBase"},
    {"type": "WeaponTrail"}, {"type": "NavAgent", "enabled": false}]},
  {"prefab": "prefabs/castle", "id": "blueCastle", "name": "BlueCastle", "position": [-10, 0, -25],
   "set": {":Kale.aIManager": "@blue"}},
  {"prefab": "prefabs/castle", "id": "greenCastle", "name": "GreenCastle", "position": [10, 0, 25],
   "set": {":Kale.aIManager": "@green"}}
]}]})";

enum class Side { Blue, Green };
enum class Kind { Melee, Ranged };

class Battle {
 public:
  Battle() {
    world = std::make_unique<World>(WorldConfig{ContentRoot(), {}, 7});
    auto loaded = world->content().LoadText(kSceneJson, "battle.json");
    if (!loaded.value) ADD_FAILURE() << loaded.error;
    field = world->Copy(loaded.value);
  }

  template <class T>
  T& Get(std::string_view objectName) {
    GameObject* o = world->FindByName(objectName);
    EXPECT_NE(o, nullptr) << objectName;
    T* c = o ? o->GetComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << objectName;
    return *c;
  }
  MyGameManager& match() { return Get<MyGameManager>("Match"); }
  AIManager& builder(Side s) {
    return Get<AIManager>(s == Side::Blue ? "BlueBuilder" : "GreenBuilder");
  }
  Kale& castle(Side s) { return Get<Kale>(s == Side::Blue ? "BlueCastle" : "GreenCastle"); }
  Nexus& base(Side s) { return Get<Nexus>(s == Side::Blue ? "BlueBase" : "GreenBase"); }
  GameObject& baseObject(Side s) { return base(s).gameObject(); }
  Text& label(Side s, Kind k) {
    const char* names[2][2] = {{"BlueMeleeText", "BlueRangedText"},
                               {"GreenMeleeText", "GreenRangedText"}};
    return Get<Text>(names[int(s)][int(k)]);
  }

  // A soldier from the game's templates, standing at `at` and ready to act in its next frame:
  // its start delay is spent, its offsets are 0 and its turn number is `turn`.
  CornermanManager& Soldier(Side side, Kind kind, const Vec3& at, int life = 3, float turn = 0) {
    std::string name = std::string("prefabs/") + (kind == Kind::Melee ? "soldier_" : "ranged_") +
                       (side == Side::Blue ? "blue" : "green");
    auto loaded = world->content().LoadTemplate(name);
    EXPECT_TRUE(loaded.value) << loaded.error;
    ObjectRef o = world->Copy(loaded.value, at, Quat::Identity());
    o->SetName(name.substr(8) + "#" + std::to_string(++made_));
    CornermanManager& s = *SoldierOf(*o);
    s.life = life;
    s.ID = 1000 + made_;
    s.aIManager = Ref<AIManager>(&builder(side));
    s.enemyBase = side == Side::Blue ? baseObject(Side::Green).ref() : baseObject(Side::Blue).ref();
    Ready(s, turn);
    return s;
  }
  // Spends the start delay, zeroes the walking offsets and sets the turn number.
  static void Ready(CornermanManager& s, float turn = 0) {
    s.calculateDelay = 1;
    s.delay = 0;
    s.attackRandomTurn = turn;
    s.setOffset = 1;
    s.xOffSet = s.zOffSet = s.xOffSetForBase = s.zOffSetForBase = 0;
  }

  void Frames(int n, double dt = 1.0 / 60) { test::TickFrames(*world, n, dt); }
  void RunFor(double seconds, double dt = 1.0 / 60) { test::TickFor(*world, seconds, dt); }
  template <class F>
  bool RunUntil(F done, double limit, double dt = 1.0 / 60) {
    double until = world->time().time + limit;
    while (!done() && world->time().time < until)
      world->Tick(dt);
    return done();
  }

  LogCapture log;  // the scene's level loader reports that there is no level to load
  std::unique_ptr<World> world;
  ObjectRef field;

 private:
  int made_ = 0;
};

// Whether a soldier-count label or flash image was just told to pulse (its trigger is still
// set: nothing has advanced the animators since).
inline bool Pulsed(Component& c, std::string_view trigger) {
  return Require(c.GetComponent<Animator>()).GetBool(trigger);
}

}  // namespace kale::battle
