#include "match/kill_recorder.h"

#include <algorithm>

#include "builder/ai_yedek.h"
#include "combat/cornerman_manager.h"
#include "engine/animation/animator.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

namespace {

// A soldier still in the fight: alive in the scene and with life left.
CornermanManager* Fighter(const ObjectRef& entry) {
  GameObject* o = entry.TryGet();
  CornermanManager* s = o ? SoldierOf(*o) : nullptr;
  return s && s->life > 0 ? s : nullptr;
}

void Pose(CornermanManager& soldier, bool running, bool striking) {
  if (Animator* a = soldier.animator.TryGet()) {
    a->SetBool(anim::kRun, running);
    a->SetBool(anim::kAttack, striking);
  }
}

void Face(GameObject& soldier, const Vec3& point) {
  Vec3 own = soldier.node().position();
  soldier.node().LookAt({point.x, own.y, point.z});
}

void Remove(std::vector<ObjectRef>& troops, const GameObject& soldier) {
  std::erase_if(troops, [&](const ObjectRef& e) { return e.TryGet() == &soldier; });
}

}  // namespace

void KillRecorder::OnCreate() {
  if (!gameManager) gameManager = world().FindObjectOfType<MyGameManager>();
  // Room for every pair the two troops can make, so that a duel's start grows no list.
  duels_.reserve(64);
}

void KillRecorder::OnFrame() {
  MyGameManager& gm = *gameManager;
  if (gm.gameState != GameState::Start) return;
  float dt = world().time().deltaTime;
  ForgetTheFallen(gm);
  FightDuels(gm, dt);
  PairUp(gm);
  March(gm.purpleToYellowTroops, gm.purpleToYellowFP->node().position(), dt);
  March(gm.yellowToPurpleTroops, gm.yellowToPurpleFP->node().position(), dt);
}

void KillRecorder::ForgetTheFallen(MyGameManager& gm) {
  // Entries of soldiers gone for any reason leave the lists; only this component's own blows
  // count as kills, so a soldier removed otherwise moves no road.
  auto gone = [](const ObjectRef& e) { return Fighter(e) == nullptr; };
  std::erase_if(gm.purpleToYellowTroops, gone);
  std::erase_if(gm.yellowToPurpleTroops, gone);
  // A duel whose other side is gone ends; the one left standing marches on.
  std::erase_if(duels_, [](const Duel& d) {
    CornermanManager* p = Fighter(d.purple);
    CornermanManager* y = Fighter(d.yellow);
    if (p && y) return false;
    if (p) Pose(*p, false, false);
    if (y) Pose(*y, false, false);
    return true;
  });
}

void KillRecorder::FightDuels(MyGameManager& gm, float dt) {
  for (size_t i = 0; i < duels_.size();) {
    Duel& duel = duels_[i];
    duel.untilBlow -= dt;
    bool over = false;
    while (!over && duel.untilBlow <= 0) {
      duel.untilBlow += strikeInterval;
      over = Blow(gm, duel, world().random().Range(0, 2) == 0);
    }
    if (over)
      duels_.erase(duels_.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
}

bool KillRecorder::Blow(MyGameManager& gm, Duel& duel, bool purpleStrikes) {
  ObjectRef struckRef = purpleStrikes ? duel.yellow : duel.purple;
  ObjectRef strikerRef = purpleStrikes ? duel.purple : duel.yellow;
  CornermanManager& struck = Require(SoldierOf(struckRef.Get()));
  struck.life -= 1;
  if (struck.life > 0) return false;
  if (CornermanManager* winner = Fighter(strikerRef)) Pose(*winner, false, false);
  RecordKill(gm, struck.gameObject(), purpleStrikes);
  return true;
}

void KillRecorder::RecordKill(MyGameManager& gm, GameObject& fallen, bool purpleWon) {
  // The fallen soldier leaves its list at once: it stays in the scene until the end of the
  // frame, and must not be fought or counted again before then.
  Remove(purpleWon ? gm.yellowToPurpleTroops : gm.purpleToYellowTroops, fallen);
  world().Destroy(fallen.ref());
  (purpleWon ? purpleKills : yellowKills) += 1;
  bool purpleHeld = gm.purpleCapturedYellowBase;
  bool yellowHeld = gm.yellowCapturedPurple;
  gm.whoKilledWho = purpleWon ? WhoKilledWho::PurpleKilledYellow : WhoKilledWho::YellowKilledPurple;
  gm.SetRoads();
  // The builder characters count their spawn points apart from the records the capture step
  // raises, so the new spawn point is handed on to them.
  if (!purpleHeld && gm.purpleCapturedYellowBase) purpleBuilder->numOfSpawnPoints += 1;
  if (!yellowHeld && gm.yellowCapturedPurple) yellowBuilder->numOfSpawnPoints += 1;
}

bool KillRecorder::InDuel(const GameObject& soldier) const {
  return std::any_of(duels_.begin(), duels_.end(), [&](const Duel& d) {
    return d.purple.TryGet() == &soldier || d.yellow.TryGet() == &soldier;
  });
}

void KillRecorder::PairUp(MyGameManager& gm) {
  // In list order, each free purple soldier takes on the first free yellow one within reach.
  for (const ObjectRef& p : gm.purpleToYellowTroops) {
    CornermanManager* purple = Fighter(p);
    if (!purple || InDuel(purple->gameObject())) continue;
    Vec3 at = purple->node().position();
    for (const ObjectRef& y : gm.yellowToPurpleTroops) {
      CornermanManager* yellow = Fighter(y);
      if (!yellow || InDuel(yellow->gameObject())) continue;
      if (SqrDistance(yellow->node().position(), at) >= reachSquared) continue;
      duels_.push_back({p, y, strikeInterval});
      Face(purple->gameObject(), yellow->node().position());
      Face(yellow->gameObject(), at);
      Pose(*purple, false, true);
      Pose(*yellow, false, true);
      break;
    }
  }
}

void KillRecorder::March(const std::vector<ObjectRef>& troops, const Vec3& meetingPoint, float dt) {
  for (const ObjectRef& entry : troops) {
    CornermanManager* soldier = Fighter(entry);
    if (!soldier || InDuel(soldier->gameObject())) continue;
    Node& n = soldier->node();
    Vec3 own = n.position();
    Vec3 aim{meetingPoint.x, own.y, meetingPoint.z};
    bool walking = !ApproxEqual(aim, own);
    if (walking) {
      Face(soldier->gameObject(), aim);
      n.SetPosition(MoveTowards(own, aim, walkSpeed * dt));
    }
    Pose(*soldier, walking, false);
  }
}

KALE_COMPONENT(KillRecorder)
    .field("gameManager", &KillRecorder::gameManager)
    .field("purpleBuilder", &KillRecorder::purpleBuilder)
    .field("yellowBuilder", &KillRecorder::yellowBuilder)
    .field("walkSpeed", &KillRecorder::walkSpeed)
    .field("reachSquared", &KillRecorder::reachSquared)
    .field("strikeInterval", &KillRecorder::strikeInterval)
    .field("purpleKills", &KillRecorder::purpleKills)
    .field("yellowKills", &KillRecorder::yellowKills);

}  // namespace kale
