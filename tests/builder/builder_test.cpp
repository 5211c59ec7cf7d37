// The builders on a field of their own (the game's app scene and prefabs, with the level and
// the tower of tests/fixtures/builder): strikes, loads, stumbles, pads, regrowth, the HP
// tower and the end of the match. The match is left waiting (no frame-step walking) unless a
// test starts it, and contacts are delivered as the physics would deliver them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "builder/ai_manager.h"
#include "castle/tower.h"
#include "combat/nexus.h"
#include "engine/animation/animator.h"
#include "engine/log.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"
#include "tests/support/printers.h"
#include "tests/support/ticks.h"

namespace kale {
namespace {

// The fixture's field: four towers a side of ten bricks each, and bases of life 25 out of 40.
constexpr size_t kTowersASide = 4;
constexpr size_t kTowerBricks = 10;
constexpr size_t kBricksPerStrike = 5;
constexpr float kBaseLife = 40;
constexpr float kStartFill = 25 / kBaseLife;

// The game's app scene, animators, materials and prefabs, with the fixture's level and tower in
// place of the shipped ones.
const std::filesystem::path& FieldContent() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      namespace fs = std::filesystem;
      path = fs::temp_directory_path() / ("kale-builder-content-" + std::to_string(::getpid()));
      fs::remove_all(path);
      fs::create_directories(path / "prefabs");
      fs::path game = KALE_CONTENT_DIR;
      fs::path own = fs::path(KALE_TEST_FIXTURES) / "builder";
      for (const char* name : {"scenes", "animators", "materials.json", "sounds.json"})
        fs::create_symlink(game / name, path / name);
      fs::create_symlink(own / "levels", path / "levels");
      for (const fs::directory_entry& prefab : fs::directory_iterator(game / "prefabs")) {
        fs::path mine = own / "prefabs" / prefab.path().filename();
        fs::create_symlink(fs::exists(mine) ? mine : prefab.path(),
                           path / "prefabs" / prefab.path().filename());
      }
    }
    ~Folder() { std::filesystem::remove_all(path); }
  };
  static Folder folder;
  return folder.path;
}

class Builders : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::filesystem::temp_directory_path() /
               ("kale-builder-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::filesystem::remove(settings);
    world = std::make_unique<World>(WorldConfig{FieldContent(), settings, 7});
    ASSERT_TRUE(world->LoadSceneNow("1"));
    ASSERT_TRUE(world->FindByName("BuilderField"));
    match = world->FindObjectOfType<MyGameManager>();
    blue = match->blueAIManager.TryGet();
    green = match->greenAIManager.TryGet();
    Frames(2);
  }
  void TearDown() override {
    world.reset();  // its settings' writer finishes before the file goes
    std::filesystem::remove(settings);
  }
  void Frames(int n, double dt = 1.0 / 60) { test::TickFrames(*world, n, dt); }
  void RunFor(double seconds) { test::TickFor(*world, seconds); }
  Tower& TowerOf(AIManager& b, size_t i) {
    return *b.collectibleTowersTransform.at(i)->GetComponent<Tower>();
  }
  // The builder stands at tower `index` as on arrival: in Collect, with the chop animation on.
  void StandAt(AIManager& b, int index) {
    b.selectedTower = index;
    b.playState = PlayState::Collect;
    b.animator->SetBool("walk", false);
    b.animator->SetBool("idle", false);
    b.animator->SetBool("chop", true);
  }
  // One strike on tower `index`, as the chop animation delivers it; the chop feedback's
  // completion then removes the bricks.
  void Strike(AIManager& b, int index) {
    b.selectedTower = index;
    b.playState = PlayState::Collect;
    b.ChopTower();
    RunFor(0.6);
  }
  // The HP tower stands, as from 30 s into the match.
  void RaiseHPTower() {
    match->HPTower->SetActive(true);
    match->HPTowerIsActive = true;
  }
  void Touch(AIManager& b, std::string_view tag) {
    GameObject& volume = world->CreateObject("volume");
    volume.SetTag(tag);
    b.OnTriggerEnter(Contact{volume.ref(), {}});
  }

  std::filesystem::path settings;
  std::unique_ptr<World> world;
  MyGameManager* match = nullptr;
  AIManager* blue = nullptr;
  AIManager* green = nullptr;
};

TEST_F(Builders, ATowerFallsAfterThreeCountedStrikesAndLoadsThreeBricks) {
  // The builder stands at tower 1 and its chop animation strikes, as on arrival.
  ObjectRef tower = green->collectibleTowersTransform[1];
  StandAt(*green, 1);
  RunFor(1.0);
  EXPECT_EQ(tower->GetComponent<Tower>()->life, 2);
  EXPECT_EQ(tower->GetComponent<Tower>()->bricks.size(), kTowerBricks - kBricksPerStrike);
  RunFor(3.0);
  EXPECT_EQ(green->collectedBricks, 3);
  EXPECT_FALSE(tower->activeSelf());
  EXPECT_EQ(tower->tag(), "Untagged");
  EXPECT_TRUE(tower->GetComponent<Tower>()->bricks.empty());
  EXPECT_EQ(green->collectibleTowersTransform.size(), kTowersASide - 1);
  EXPECT_EQ(green->collectibleTowers.size(), kTowersASide - 1);
  // Strikes after the third are not counted.
  int before = green->collectedBricks;
  green->ChopTower();
  RunFor(0.5);
  EXPECT_EQ(green->collectedBricks, before);
}

TEST_F(Builders, AFallenTowerListedTwiceLeavesBothLists) {
  ObjectRef tower = green->collectibleTowersTransform[1];
  green->collectibleTowersTransform.push_back(tower);
  green->collectibleTowers.push_back(green->collectibleTowers[1]);
  StandAt(*green, 1);
  RunFor(4.0);
  ASSERT_FALSE(tower->activeSelf());
  for (const ObjectRef& t : green->collectibleTowersTransform)
    EXPECT_NE(t, tower);
  EXPECT_EQ(green->collectibleTowers.size(), green->collectibleTowersTransform.size());
}

TEST_F(Builders, ThreeTowersLeftGrowTheChosenOnesBack) {
  green->selectedTowerArchive = {1};
  green->selectedTowerArchiveForTransform = {1};
  green->selectedTowerArchiveForBricks = {1};
  ObjectRef tower = green->collectibleTowersTransform[1];
  for (int i = 0; i < 3; ++i)
    Strike(*green, 1);
  ASSERT_TRUE(green->regrowingTowers);  // three left: the regrowth started
  RunFor(1.1);
  EXPECT_TRUE(tower->activeSelf());
  EXPECT_EQ(tower->tag(), "myTower");
  EXPECT_EQ(tower->GetComponent<Tower>()->life, 3);
  EXPECT_EQ(tower->GetComponent<Tower>()->bricks.size(), kTowerBricks);
  EXPECT_EQ(green->collectibleTowersTransform.back(), tower);
  EXPECT_TRUE(green->selectedTowerArchive.empty());
}

struct ArchiveCase {
  const char* name;
  std::vector<int> archive;  // the same in all three archives, as picking a tower fills them
  size_t towersAfter;        // 3 standing before the regrowth
  std::vector<int> leftOver;
  size_t towerZeroBricks;  // tower 0 (brought down) is restored once per entry taken
};

void PrintTo(const ArchiveCase& c, std::ostream* os) {
  *os << c.name;
}

class RegrowthArchives : public Builders, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(RegrowthArchives, EachPassTakesEveryEntryButTheOneThatMovesUp) {
  // Bring tower 0 down by hand so that three stand, then regrow.
  GameObject& down = green->collectibleTowersTransform[0].Get();
  down.SetActive(false);
  down.GetComponent<Tower>()->bricks.clear();
  green->collectibleTowersTransform.erase(green->collectibleTowersTransform.begin());
  green->collectibleTowers.erase(green->collectibleTowers.begin());
  green->selectedTowerArchive = GetParam().archive;
  green->selectedTowerArchiveForTransform = GetParam().archive;
  green->selectedTowerArchiveForBricks = GetParam().archive;
  green->StartRoutine("ReGrowTowers");
  EXPECT_EQ(green->collectibleTowersTransform.size(), GetParam().towersAfter);
  EXPECT_EQ(green->selectedTowerArchive, GetParam().leftOver);
  EXPECT_EQ(green->selectedTowerArchiveForTransform, GetParam().leftOver);
  EXPECT_EQ(green->selectedTowerArchiveForBricks, GetParam().leftOver);
  EXPECT_EQ(down.GetComponent<Tower>()->bricks.size(), GetParam().towerZeroBricks);
  EXPECT_EQ(down.activeSelf(), GetParam().towerZeroBricks > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, RegrowthArchives,
    ::testing::Values(ArchiveCase{"Empty", {}, 3, {}, 0},
                      ArchiveCase{"Once", {0}, 4, {}, kTowerBricks},
                      // Twice in a row: the second moves into the first's
                      // place and waits for the next regrowth.
                      ArchiveCase{"TwiceInARow", {0, 0}, 4, {0}, kTowerBricks},
                      // Apart: both taken, and tower 0 listed twice.
                      ArchiveCase{"TwiceApart", {0, 2, 0}, 6, {}, 2 * kTowerBricks},
                      ArchiveCase{"AStandingTower", {2}, 4, {}, 0}),
    [](const ::testing::TestParamInfo<ArchiveCase>& info) { return info.param.name; });

TEST_F(Builders, ARevealOnAFullBackAddsNothing) {
  // Two strikes in quick succession start two reveals on the same group: the one that finds
  // the back full when its turn comes ends without a brick.
  struct Case {
    int load;
    int reveals;
    int after;
  } cases[] = {{26, 2, 27}, {25, 2, 27}, {26, 1, 27}, {27, 1, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    green->collectedBricks = c.load;
    for (int i = 0; i < c.reveals; ++i)
      green->StartRoutine("OpenBricksBehind");
    RunFor(0.5);
    EXPECT_EQ(green->collectedBricks, c.after);
    // The full load sends the computer home at its next strike.
    green->playState = PlayState::Collect;
    green->chopCount = 0;
    green->ChopTower();
    EXPECT_EQ(green->playState, PlayState::BackToBase);
  }
}

TEST_F(Builders, AFullLoadSendsTheComputerHomeAndFreesThePlayer) {
  green->collectedBricks = 27;
  green->chopCount = 0;
  green->playState = PlayState::Collect;
  green->ChopTower();
  EXPECT_EQ(green->playState, PlayState::BackToBase);
  blue->collectedBricks = 27;
  blue->playState = PlayState::Collect;
  blue->chopCount = 0;
  blue->fill = 1;
  blue->ChopTower();
  EXPECT_EQ(blue->playState, PlayState::Collect);
  EXPECT_EQ(blue->fill, 0);
}

struct StumbleCase {
  int load;
  bool stumbles;
};

void PrintTo(const StumbleCase& c, std::ostream* os) {
  *os << "load " << c.load << (c.stumbles ? ", stumbles" : ", keeps its bricks");
}

class Stumbles : public Builders, public ::testing::WithParamInterface<StumbleCase> {};

TEST_P(Stumbles, AnObstacleDropsALoadOfThreeOrMore) {
  for (int i = 0; i < GetParam().load; ++i) {
    blue->StartRoutine("OpenBricksBehind");
    RunFor(0.2);
  }
  ASSERT_EQ(blue->collectedBricks, GetParam().load);
  Touch(*blue, "engel");
  EXPECT_EQ(blue->engel, GetParam().stumbles ? 1 : 0);
  EXPECT_EQ(blue->collectedBricks, GetParam().stumbles ? 0 : GetParam().load);
  bool anyOn = false;
  for (const ObjectRef& g : blue->collectedBricksBehind)
    anyOn = anyOn || g->activeSelf();
  EXPECT_EQ(anyOn, !GetParam().stumbles);
  if (GetParam().stumbles) {
    Touch(*blue, "engel");  // a second obstacle while down changes nothing
    blue->GetUp();
    EXPECT_EQ(blue->engel, 0);
    EXPECT_FALSE(blue->fell);
  }
}

INSTANTIATE_TEST_SUITE_P(Loads, Stumbles,
                         ::testing::Values(StumbleCase{2, false}, StumbleCase{3, true},
                                           StumbleCase{5, true}),
                         [](const auto& info) {
                           return "Load" + std::to_string(info.param.load) +
                                  (info.param.stumbles ? "Drops" : "Keeps");
                         });

TEST_F(Builders, APadStartsExactlyOneUnloadingThatHandsTheLoadOn) {
  for (int i = 0; i < 3; ++i) {
    green->StartRoutine("OpenBricksBehind");
    RunFor(0.2);
  }
  match->gameState = GameState::Start;
  Touch(*green, "melee");
  Touch(*green, "ranged");  // the other pad during the unloading does nothing
  EXPECT_EQ(green->playState, PlayState::FillBase);
  EXPECT_EQ(green->fill, 1);
  RunFor(0.5);
  EXPECT_EQ(green->collectedBricks, 0);
  EXPECT_EQ(green->playState, PlayState::GoToCollect);
  for (const ObjectRef& g : green->collectedBricksBehind)
    EXPECT_FALSE(g->activeSelf());
}

struct HealCase {
  float life;
  float healed;
};

void PrintTo(const HealCase& c, std::ostream* os) {
  *os << "life " << c.life << " healed to " << c.healed;
}

class HPTowerHeal : public Builders, public ::testing::WithParamInterface<HealCase> {};

TEST_P(HPTowerHeal, HealsTwentyUpToTheCapAndShowsItOnTheTeamsBar) {
  RaiseHPTower();
  green->myNexus->life = GetParam().life;
  green->ChopHP();
  EXPECT_FLOAT_EQ(green->myNexus->life, GetParam().healed);
  EXPECT_FLOAT_EQ(match->greenFillImage->fillAmount, GetParam().healed / kBaseLife);
  EXPECT_TRUE(match->ChoppedHPTower);
  EXPECT_FALSE(match->HPTowerIsActive);
  EXPECT_EQ(match->HPTower->tag(), "Untagged");
}

INSTANTIATE_TEST_SUITE_P(Lives, HPTowerHeal,
                         ::testing::Values(HealCase{10, 30}, HealCase{30, 40}, HealCase{2, 22}),
                         [](const auto& info) {
                           return "Life" + std::to_string(int(info.param.life)) + "To" +
                                  std::to_string(int(info.param.healed));
                         });

// Both builders at the HP tower: the first blow heals its base; the other, whose blow lands
// after (or whose feedback was still playing), goes on as if it had found the tower gone.
TEST_F(Builders, OnlyTheFirstBlowOnTheHPTowerHeals) {
  for (bool blueFirst : {true, false}) {
    SCOPED_TRACE(blueFirst ? "blue first" : "green first");
    SetUp();
    match->gameState = GameState::Start;
    RaiseHPTower();
    blue->HP = green->HP = true;
    blue->playState = PlayState::GoToCollectHP;
    green->playState = PlayState::CollectHP;
    blue->myNexus->life = green->myNexus->life = 15;
    AIManager& first = blueFirst ? *blue : *green;
    AIManager& second = blueFirst ? *green : *blue;
    Image& secondBar = *(blueFirst ? match->greenFillImage : match->playerFillImage);
    first.ChopHP();
    Frames(1);
    second.ChopHP();
    EXPECT_FLOAT_EQ(first.myNexus->life, 35);
    EXPECT_FLOAT_EQ(second.myNexus->life, 15);
    EXPECT_FLOAT_EQ(secondBar.fillAmount, kStartFill);
    EXPECT_FALSE(second.HP);
    EXPECT_NE(second.playState, PlayState::CollectHP);
    EXPECT_NE(second.playState, PlayState::GoToCollectHP);
    if (second.isPlayer()) {
      EXPECT_EQ(second.playState, PlayState::GoToCollect);
    }
    // Its next blow at one of its towers is an ordinary strike again.
    int bricks = second.collectedBricks;
    Strike(second, 0);
    EXPECT_EQ(second.collectedBricks, bricks + 1);
    EXPECT_FLOAT_EQ(second.myNexus->life, 15);
  }
}

TEST_F(Builders, AStrikeOnTheHPTowerLandsWhateverTowerWasSelectedLast) {
  RaiseHPTower();
  blue->HP = true;
  blue->playState = PlayState::GoToCollectHP;
  blue->chopCount = 0;
  blue->selectedTower = 99;  // its last tower was the last of its list and is gone
  blue->ChopTower();
  RunFor(0.5);  // the feedback completes and the HP tower is chopped
  EXPECT_FALSE(blue->HP);
  EXPECT_TRUE(match->ChoppedHPTower);
}

TEST_F(Builders, AnAttackedComputerWithASmallLoadGoesCollectingAfterARegrowth) {
  match->gameState = GameState::Start;
  GameObject& gone = green->collectibleTowersTransform[0].Get();
  gone.SetActive(false);
  green->collectibleTowersTransform.erase(green->collectibleTowersTransform.begin());
  green->collectibleTowers.erase(green->collectibleTowers.begin());
  green->myNexus->isAttacked = true;
  green->collectedBricks = 2;
  green->playState = PlayState::Collect;
  green->StartRoutine("ReGrowTowers");
  // Keep the attack standing: the blue side has soldiers in play.
  match->blueAIManager->creeps.push_back(gone.ref());
  RunFor(1.1);
  EXPECT_EQ(green->playState, PlayState::GoToCollect);
}

// A computer's builder on its way to a tower turns for home when its base is attacked, once it
// carries a tower's worth of bricks (three); with less it walks on to collect more.
TEST_F(Builders, AnAttackedComputerOnItsWayTurnsHomeWithThreeBricks) {
  struct Case {
    int load;
    PlayState next;
  } cases[] = {{2, PlayState::GoToCollect}, {3, PlayState::BackToBase}, {5, PlayState::BackToBase}};
  for (const Case& c : cases) {
    SetUp();
    match->gameState = GameState::Start;
    green->myNexus->isAttacked = true;
    // Keep the attack standing: the blue side has soldiers in play.
    match->blueAIManager->creeps.push_back(green->collectibleTowersTransform[0]);
    green->collectedBricks = c.load;
    green->playState = PlayState::GoToCollect;  // as it sets out from its base
    green->calculateDelay = 0;
    green->shuffleTowers = 0;
    green->arrived = false;
    RunFor(1.1);  // its short pause before it picks a tower, then the first steps
    EXPECT_EQ(green->playState, c.next) << "load " << c.load;
  }
}

// When the HP tower is taken a computer's builder with towers still to chop goes home if its base
// is attacked and it carries three bricks or more; otherwise it sets out to collect again.
TEST_F(Builders, AfterTheHPTowerAnAttackedComputerGoesHomeWithThreeBricks) {
  struct Case {
    int load;
    PlayState next;
  } cases[] = {{2, PlayState::GoToCollect}, {3, PlayState::BackToBase}};
  for (const Case& c : cases) {
    SetUp();
    match->gameState = GameState::Start;
    ASSERT_GT(green->collectibleTowers.size(), 3u);  // no regrowth: towers are left to chop
    green->myNexus->isAttacked = true;
    match->blueAIManager->creeps.push_back(green->collectibleTowersTransform[0]);
    green->collectedBricks = c.load;
    green->playState = PlayState::CollectHP;
    match->ChoppedHPTower = true;
    Frames(1);
    EXPECT_EQ(green->playState, c.next) << "load " << c.load;
  }
}

// After a tower the computer's builder goes home or on with even odds, but with four towers'
// worth on its back it always goes home: a run of draws must not leave its castle unbuilt.
TEST_F(Builders, AComputerWithALoadOfTwelveGoesHomeWhateverTheDraw) {
  struct Case {
    int load;
    std::set<PlayState> next;
  } cases[] = {{12, {PlayState::BackToBase}},
               {20, {PlayState::BackToBase}},
               {11, {PlayState::BackToBase, PlayState::GoToCollect}}};
  for (const Case& c : cases) {
    SetUp();
    match->gameState = GameState::Start;
    green->collectibleTowersTransform.pop_back();  // three left: each regrowth re-plans
    green->collectibleTowers.pop_back();
    std::set<PlayState> seen;
    for (int draw = 0; draw < 8; ++draw) {
      green->collectedBricks = c.load;
      green->playState = PlayState::Collect;
      green->StartRoutine("ReGrowTowers");
      RunFor(1.05);
      seen.insert(green->playState);
    }
    EXPECT_EQ(seen, c.next) << c.load;
  }
}

TEST_F(Builders, ClosestTowerSkipsSwitchedOffTowersAndNoneGivesNone) {
  ObjectRef found = blue->FindClosestTower("myTower");
  ASSERT_TRUE(found);
  EXPECT_EQ(blue->playerTowers.size(), 2 * kTowersASide);
  for (const ObjectRef& t : blue->playerTowers)
    t->SetActive(false);
  EXPECT_FALSE(blue->FindClosestTower("myTower"));
  EXPECT_TRUE(blue->playerTowers.empty());
}

// The player's builder walked up to a tower: its own stops it to chop; the green team's, which
// carry the same tag and numbers, do not.
TEST_F(Builders, ThePlayerStopsToChopOnlyAtItsOwnTowers) {
  match->gameState = GameState::Start;
  struct Case {
    AIManager* owner;
    bool stops;
  } cases[] = {{green, false}, {blue, true}};
  for (const Case& c : cases) {
    GameObject& tower = c.owner->collectibleTowersTransform.at(0).Get();
    Vec3 at = tower.node().position();
    blue->node().SetPosition({at.x + 1, blue->node().position().y, at.z});
    Frames(3);
    EXPECT_EQ(blue->playState == PlayState::Collect, c.stops) << tower.name();
    EXPECT_EQ(blue->shuffleTowers == 0, !c.stops) << tower.name();
    if (c.stops) {
      EXPECT_EQ(blue->collectibleTowersTransform.at(size_t(blue->selectedTower)).TryGet(), &tower);
    }
  }
}

TEST_F(Builders, TheEndOfTheMatchPosesEveryBuilderOnceAndStoresAVictory) {
  match->gameState = GameState::Win;
  Frames(1);
  EXPECT_EQ(blue->playState, PlayState::none);
  EXPECT_EQ(green->playState, PlayState::none);
  EXPECT_EQ(blue->setWin, 1);
  EXPECT_TRUE(world->FindObjectOfType<GameManager>()->win);
  world->settings().Flush();  // the win's save is written in the background
  EXPECT_EQ(Settings(settings).GetInt("level", -1), 2);
}

TEST_F(Builders, RunningOffTheMapLosesAndKeepsTheStoredLevel) {
  match->gameState = GameState::Start;
  Touch(*blue, "zemin");
  EXPECT_EQ(match->gameState, GameState::Lose);
  EXPECT_TRUE(blue->fell);
  RunFor(3);
  EXPECT_LT(blue->node().position().y, -5);  // it fell through the ground
  EXPECT_TRUE(world->FindObjectOfType<GameManager>()->lose);
  EXPECT_EQ(Settings(settings).GetInt("level", -1), -1);
}

// The icons of a strike light one after another, the fade may begin before the last of them,
// and an icon can be drawn twice; the end of the match stops the builder's routines mid-fade.
// Whatever the case, every icon of the strike ends out, not hanging part-faded over the field.
TEST_F(Builders, TheFadeTakesEveryIconOfTheStrikeOut) {
  struct Case {
    const char* name;
    std::vector<int> listed;    // icon indices in the order the strike lit them
    std::vector<float> alphas;  // of icons 0, 1, 2 as the fade starts
    bool matchEnds;             // the match ends two frames into the fade
  };
  const Case cases[] = {
      {"lit one after another", {0, 1, 2}, {0.3f, 0.7f, 1}, false},
      {"the first drawn twice", {0, 0, 1, 2}, {1, 1, 1}, false},
      {"the match ends mid-fade", {0, 1, 2}, {1, 1, 0.6f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // each case on a freshly loaded level
    auto group = [&](int k) -> CanvasGroup& {
      return *green->bricks.at(size_t(k))->GetComponent<CanvasGroup>();
    };
    green->brickImages.clear();
    for (int k : c.listed)
      green->brickImages.push_back(green->bricks.at(size_t(k)));
    for (int k = 0; k < 3; ++k)
      group(k).alpha = c.alphas[size_t(k)];
    green->StartRoutine("SetCanvasGroupAlpha");
    if (c.matchEnds) {
      Frames(2);
      match->gameState = GameState::Lose;
    }
    Frames(30);
    EXPECT_EQ(green->setWin, c.matchEnds ? 1 : 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(float(group(k).alpha), 0.0f) << "icon " << k;
    }
  }
}

TEST_F(Builders, TagMarksOnlyBlueAndGreenSoldiers) {
  GameObject& soldier = world->CreateObject("soldier");
  green->creeps = {soldier.ref()};
  green->Tag();
  EXPECT_EQ(soldier.tag(), "green");
  green->midMan = MidMan::Yellow;
  soldier.SetTag("Untagged");
  green->Tag();
  EXPECT_EQ(soldier.tag(), "Untagged");
}

}  // namespace
}  // namespace kale
