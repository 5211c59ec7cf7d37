#include "apps/sim/player_bot.h"

#include <cmath>
#include <limits>

#include "builder/ai_manager.h"
#include "combat/nexus.h"
#include "engine/render/camera.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"

namespace kale {

namespace {
// How much the bot carries before it heads home.
constexpr int kHomeLoad = 9;
// Rocks are walked around with this much room (the builder's radius and some).
constexpr float kRockClearance = 1.6f;

Vec3 Flat(Vec3 v) {
  return {v.x, 0, v.z};
}
}  // namespace

MyGameManager* PlayerBot::FindMatch(World& world) {
  MyGameManager* match = match_.TryGet();
  if (scenesSeen_ != world.scenesLoaded() || !match || !match->gameObject().activeInHierarchy()) {
    match = world.FindObjectOfType<MyGameManager>();
    match_ = match;
    loader_ = world.FindObjectOfType<GameManager>();
    scenesSeen_ = world.scenesLoaded();
  }
  return match;
}

void PlayerBot::BeforeFrame(World& world) {
  if (mode_ == BotMode::None) return;
  Input& input = world.input();
  if (touching_) {
    // A tap lifts in the frame after it went down.
    input.FingerUp(0, {540, 960});
    touching_ = false;
    return;
  }
  MyGameManager* match = FindMatch(world);
  if (!match) return;
  if (level_ != match->gameObject().ref()) {
    level_ = match->gameObject().ref();
    input.SetJoystick({0, 0});
  }
  // Tap to start once the level is ready; a tap in a frame without a physics step is missed,
  // so keep tapping until the match runs.
  if (match->ready && match->gameStarted == 0) {
    input.FingerDown(0, {540, 960});
    touching_ = true;
    return;
  }
  if (mode_ != BotMode::Bot || match->gameState != GameState::Start) {
    input.SetJoystick({0, 0});
    return;
  }
  AIManager* me = match->blueAIManager.TryGet();
  if (!me) return;
  std::optional<Vec3> target = ChooseTarget(world);
  input.SetJoystick(target ? SteerTowards(world, me->node().position(), *target) : Vec2{0, 0});
}

std::optional<Vec3> PlayerBot::ChooseTarget(World& world) {
  MyGameManager& match = *FindMatch(world);
  AIManager& me = *match.blueAIManager;
  Vec3 here = me.node().position();
  // Standing still while chopping or unloading.
  if (me.playState == PlayState::Collect || me.playState == PlayState::FillBase ||
      me.playState == PlayState::CollectHP || me.engel == 1 || me.fell)
    return std::nullopt;
  if (me.playState == PlayState::GoToCollectHP) return std::nullopt;  // chopping the HP tower
  if (match.HPTowerIsActive && me.HPTower) return me.HPTower->node().position();

  bool attacked = me.myNexus && me.myNexus->isAttacked;
  bool loaded = me.collectedBricks >= kHomeLoad || (attacked && me.collectedBricks >= 3);
  // The nearest standing tower of the builder's own row.
  std::optional<Vec3> tower;
  float best = std::numeric_limits<float>::infinity();
  for (const ObjectRef& t : me.collectibleTowersTransform) {
    GameObject* o = t.TryGet();
    if (!o || !o->activeInHierarchy()) continue;
    float d = SqrDistance(o->node().position(), here);
    if (d < best) {
      best = d;
      tower = o->node().position();
    }
  }
  if ((loaded || !tower) && me.collectedBricks > 0) {
    Vec3 melee = me.spawnPointMelee->node().position();
    Vec3 ranged = me.spawnPointRanged->node().position();
    Vec3 pad = SqrDistance(melee, here) <= SqrDistance(ranged, here) ? melee : ranged;
    // Once on the pad the unloading holds the builder.
    return pad;
  }
  return tower;
}

Vec2 PlayerBot::SteerTowards(World& world, const Vec3& from, const Vec3& to) {
  Vec3 dir = Flat(to - from);
  if (dir.SqrLength() < 1e-4f) return {0, 0};
  dir = dir.Normalized();
  // Walk around rocks that lie ahead: turn away from the nearest one in the way.
  if (uint64_t v = world.tagVersion(tags::kEngel); v != rocksVersion_) {
    rocks_ = world.FindWithTag(tags::kEngel);
    rocksVersion_ = v;
  }
  for (const ObjectRef& rock : rocks_) {
    Vec3 r = Flat(rock->node().position() - from);
    float along = Dot(r, dir);
    if (along <= 0 || along > Distance(Flat(to), Flat(from))) continue;
    Vec3 side = r - dir * along;
    if (side.Length() < kRockClearance) {
      Vec3 away = side.SqrLength() > 1e-6f ? -side.Normalized() : Vec3{dir.z, 0, -dir.x};
      dir = (dir + away * 1.2f).Normalized();
      break;
    }
  }
  // A builder that makes no headway slides sideways for a moment.
  double now = world.time().time;
  if (Distance(from, lastPosition_) < 0.01f) {
    if (stuckSince_ < 0) stuckSince_ = now;
    if (now - stuckSince_ > 1.0) {
      dir = Vec3{dir.z * float(detourSign_), 0, -dir.x * float(detourSign_)};
      if (now - stuckSince_ > 1.6) {
        stuckSince_ = -1;
        detourSign_ = -detourSign_;
      }
    }
  } else {
    stuckSince_ = -1;
  }
  lastPosition_ = from;
  // The stick is read relative to the main camera's heading.
  GameManager* gm = loader_.TryGet();
  if (!gm || !gm->gameObject().activeInHierarchy()) gm = world.FindObjectOfType<GameManager>();
  Vec3 forward = Vec3::Forward(), right = Vec3::Right();
  if (gm && gm->mainCamera) {
    forward = Flat(gm->mainCamera->node().forward()).Normalized();
    right = Vec3{forward.z, 0, -forward.x};
  }
  return {Dot(dir, right), Dot(dir, forward)};
}

}  // namespace kale
