/*
 * Sends a castle's soldiers out in batches and keeps the rules its brick pieces are raised by. One
 * routine waits for `delay`, makes a batch and starts over, while the part-counting methods change
 * that same field, so deliveries set the pace of production. Each soldier is copied from the
 * builder's template and wired to that builder, whose team decides whom it fights. The builder
 * reference must therefore be set before production starts.
 */
#include "castle/kale.h"

#include <algorithm>

#include "builder/ai_manager.h"
#include "combat/cornerman_manager.h"
#include "combat/soldier_roster.h"
#include "engine/audio/audio_world.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"

namespace kale {

namespace {
constexpr int kBatch = 5;
constexpr int kBricksPerPart = 3;
// Past its last piece every part makes the castle send soldiers a quarter second sooner, down
// to one second.
constexpr float kWholeCastleStep = 0.25f;
constexpr float kShortestDelay = 1;
// Soldiers of a lost-video match: the opponent is quicker and tougher, the player slower.
constexpr float kVideoLoseGreenDelay = 4;
constexpr float kVideoLosePlayerDelay = 5;
constexpr int kVideoLoseLife = 4;
}  // namespace

void Kale::OnCreate() {
  // Every brick of the castle, some listed twice: room for them all before the match.
  aLL.reserve(256);
  gameManager = world().FindObjectOfType<GameManager>();
  // The castle's soldiers search the rosters of both sides: made with the castle, so that the
  // first soldier switched on or searching allocates nothing.
  SoldierRoster& roster = world().GetService<SoldierRoster>();
  roster.Expect(tags::kBlue);
  roster.Expect(tags::kGreen);
}

// A number outside 1 to 8 gives an empty reference, which callers have to test for themselves.
NodeRef Kale::Piece(int number) const {
  static constexpr NodeRef Kale::*kOrder[kPieces] = {&Kale::tower1, &Kale::duvar1, &Kale::tower2,
                                                     &Kale::duvar2, &Kale::tower3, &Kale::duvar3,
                                                     &Kale::tower4, &Kale::duvar4};
  return number >= 1 && number <= kPieces ? this->*kOrder[number - 1] : NodeRef();
}

// Needs a number from 1 to 8 whose piece is set, since the reference is followed untested. Only
// child 0 is looked at, and through the hierarchy, so a piece that is itself switched off counts
// as incomplete too.
bool Kale::IsIncomplete(int number) const {
  const Node& piece = Piece(number)->node();
  return piece.childCount() > 0 && !piece.GetChild(0)->activeInHierarchy();
}

float Kale::BrickWait(int number) {
  return number % 2 == 1 ? 0.01f : 0.005f;
}

// The division drops the remainder: 8 bricks make 2 parts and the other 2 count for nothing. The
// delay falls one step a call, however many parts came: going from 7 parts to 16 takes 3 seconds
// to 2.75, not lower.
void Kale::CountParts(int bricks) {
  kaleParts += bricks / kBricksPerPart;
  if (kaleParts > kPieces) {
    delay -= kWholeCastleStep;
    if (delay <= kShortestDelay) delay = kShortestDelay;
  }
}

// Only the listed totals set a time. Any total above 8 also falls to the default, so the shorter
// delay reached in CountParts survives a call from here.
void Kale::SetDelayForParts(int parts) {
  switch (parts) {
    case 1:
      delay = 10;
      break;
    case 3:
      delay = 8;
      break;
    case 5:
      delay = 6;
      break;
    case 6:
      delay = 5;
      break;
    case 7:
      delay = 4;
      break;
    case 8:
      delay = 3;
      break;
    default:
      break;  // 2 and 4 keep the time they had
  }
}

void Kale::OnCreep() {
  StartRoutine("ProduceMan");
}

void Kale::OnFirstSoldiers() {
  if (firstSoldiers != 0) return;
  // Set before the loop, so any later call returns at once.
  firstSoldiers = 1;
  for (int i = 0; i < kBatch; ++i)
    MakeSoldier(false);
}

Routine Kale::ProduceMan() {
  while (true) {
    // Applied again on every pass because deliveries may have changed the delay meanwhile. Green
    // waits at most 4 seconds (10 becomes 4, 3 stays), any other team at least 5 (4.75 goes back
    // up to 5).
    if (gameManager->videoLose) {
      if (aIManager->midMan == MidMan::Green)
        delay = std::min(delay, kVideoLoseGreenDelay);
      else
        delay = std::max(delay, kVideoLosePlayerDelay);
    }
    co_await WaitSeconds{delay};
    for (int i = 0; i < kBatch; ++i)
      MakeSoldier(true);
    // The batch after the match ended is the last one.
    if (aIManager->gameManager->gameState != GameState::Start) co_return;
  }
}

// `produced` is true for the routine's batches and false for the opening one. Teams other than
// Player and Green leave before anything is drawn, copied or counted.
void Kale::MakeSoldier(bool produced) {
  AIManager& builder = *aIManager;
  bool player = builder.midMan == MidMan::Player;
  if (!player && builder.midMan != MidMan::Green) return;
  xOffSet = world().random().Range(-1.0f, 1.0f);
  zOffSet = world().random().Range(-1.0f, 1.0f);
  ObjectRef copy = world().CopyAsChild(builder.meleeCreep, *builder.spawnPointMelee);
  Node& placed = copy->node();
  Vec3 at = placed.position();
  // Shifts the copy by up to one unit along x and z, so a batch does not stand on one spot; the
  // height stays.
  placed.SetPosition({at.x + xOffSet, at.y, at.z + zOffSet});
  PlaySound(world(), "spawn", placed.position());
  builder.cornermenID += 1;
  CornermanManager& soldier = Require(SoldierOf(*copy));
  // Only Green's routine batches get the extra life; its opening five keep what the template gives
  // them.
  if (produced && !player && gameManager->videoLose) soldier.life = kVideoLoseLife;
  soldier.ID = builder.cornermenID;
  soldier.fightWhom = player ? FightWhom::Green : FightWhom::Blue;
  soldier.creepType = CreepType::Melee;
  soldier.enemyBase = builder.enemyBase;
  // The soldier's frame step reads its look-at point and home spawn point through this reference,
  // so it has to be set here.
  soldier.aIManager = Ref<AIManager>(&builder);
  builder.creeps.push_back(copy);
  builder.meleeCount += 1;
  MyGameManager& match = *builder.gameManager;
  ShowSoldierCount(*(player ? match.blueMeleeCreepText : match.greenMeleeCreepText),
                   builder.meleeCount);
}

KALE_COMPONENT(Kale)
    .field("lines", &Kale::lines)
    .field("wall1", &Kale::wall1)
    .field("wall2", &Kale::wall2)
    .field("wall3", &Kale::wall3)
    .field("wall4", &Kale::wall4)
    .field("kule1", &Kale::kule1)
    .field("kule2", &Kale::kule2)
    .field("kule3", &Kale::kule3)
    .field("kule4", &Kale::kule4)
    .field("aLL", &Kale::aLL)
    .field("duvar1", &Kale::duvar1)
    .required("the castle raises piece 2 from its children")
    .field("duvar2", &Kale::duvar2)
    .required("the castle raises piece 4 from its children")
    .field("duvar3", &Kale::duvar3)
    .required("the castle raises piece 6 from its children")
    .field("duvar4", &Kale::duvar4)
    .required("the castle raises piece 8 from its children")
    .field("tower1", &Kale::tower1)
    .required("the castle raises piece 1 from its children")
    .field("tower2", &Kale::tower2)
    .required("the castle raises piece 3 from its children")
    .field("tower3", &Kale::tower3)
    .required("the castle raises piece 5 from its children")
    .field("tower4", &Kale::tower4)
    .required("the castle raises piece 7 from its children")
    .field("kaleParts", &Kale::kaleParts)
    .field("aIManager", &Kale::aIManager)
    .required("soldier production reads its builder")
    .field("xOffSet", &Kale::xOffSet)
    .field("zOffSet", &Kale::zOffSet)
    .field("delay", &Kale::delay)
    .field("firstSoldiers", &Kale::firstSoldiers)
    .field("gameManager", &Kale::gameManager)
    .operation("OnCreep", &Kale::OnCreep)
    .operation("OnFirstSoldiers", &Kale::OnFirstSoldiers)
    .describe()
    .validate(CheckCastle);

// The soldier production is private: only its routine, started by name, reaches it.
void Kale::Describe(TypeBuilder<Kale>& type) {
  // This name must match the string OnCreep passes to StartRoutine.
  type.routine("ProduceMan", &Kale::ProduceMan);
}

}  // namespace kale
