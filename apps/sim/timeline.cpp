/*
 * Writes the course of each match as CSV, with rows at a fixed interval and a row for each event.
 * AfterFrame finds the match controller, calls Begin once the match has left its None state, and
 * then Watch each frame until it is won or lost. Watch finds events by comparing this frame with
 * values kept from the last one, so AfterFrame has to follow every tick. Until Open has succeeded,
 * AfterFrame and Close do nothing.
 */
#include "apps/sim/timeline.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "combat/cornerman_manager.h"
#include "combat/nexus.h"
#include "engine/field_traits.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"

namespace kale {

namespace {
constexpr double kEps = 1e-9;

const char* const kHeader =
    "match,level,t,event,blue_life,green_life,blue_parts,green_parts,blue_melee,blue_ranged,"
    "green_melee,green_ranged,blue_state,green_state,blue_bricks,green_bricks\n";

// A missing builder or base counts as life 0, so a base that disappears reads as damaged.
float Life(const AIManager* b) {
  return b && b->myNexus ? b->myNexus->life : 0;
}
}  // namespace

std::string Timeline::Open(const std::string& path) {
  path_ = path;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return path + " is a folder, not a file";
  // Cleared so that a value left by an earlier call is not reported as the cause.
  errno = 0;
  out_.open(path, std::ios::out | std::ios::trunc);
  if (!out_)
    return "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
  out_ << kHeader;
  return "";
}

void Timeline::Begin(World& world, MyGameManager& match) {
  running_ = true;
  startTime_ = world.time().time;
  nextRow_ = 0;
  hpShown_ = hpTaken_ = false;
  ++matches_;
  if (auto* loader = world.FindObjectOfType<GameManager>()) level_ = loader->currentLevel;
  blue_ = green_ = Side{};
  blue_.builder = match.blueAIManager;
  green_.builder = match.greenAIManager;
  // The first Watch compares against these lives, so they have to be read before it runs.
  for (Side* s : {&blue_, &green_})
    s->life = Life(s->builder.TryGet());
  Row(world, 0, "first_touch");
}

void Timeline::AfterFrame(World& world) {
  if (!out_.is_open()) return;
  if (scenesSeen_ != world.scenesLoaded()) {
    // A scene replaced before its match was decided (the tuning panel's reset) ends its rows.
    scenesSeen_ = world.scenesLoaded();
    running_ = decided_ = false;
    match_ = nullptr;
  }
  MyGameManager* match = match_.TryGet();
  if (!match || !match->gameObject().activeInHierarchy()) {
    match = world.FindObjectOfType<MyGameManager>();
    match_ = match;
  }
  // Once a match is decided nothing more is written until a scene load clears decided_.
  if (!match || decided_) return;
  if (!running_) {
    if (match->gameState == GameState::None) return;
    Begin(world, *match);
  }
  Watch(world, *match);
}

void Timeline::Watch(World& world, MyGameManager& match) {
  double t = world.time().time - startTime_;
  AIManager* blue = blue_.builder.TryGet();
  AIManager* green = green_.builder.TryGet();
  float blueLife = Life(blue), greenLife = Life(green);

  if (!hpShown_ && match.HPTowerIsActive) {
    hpShown_ = true;
    Row(world, t, "hp_tower_shown");
  } else if (hpShown_ && !hpTaken_ && !match.HPTowerIsActive) {
    hpTaken_ = true;
    // The heal shows who took it; a base already at its cap gains nothing, and then the builder
    // whose strikes were meant for the HP tower and no longer are. When the player's builder
    // takes it, the computer's builder gives up the tower in the same frame, so two such
    // builders mean the player's.
    bool blueUp = blueLife > blue_.life, greenUp = greenLife > green_.life;
    // The hp flags still hold the last frame's values here, so these are true only on the frame
    // where a builder's HP is cleared.
    bool blueDone = blue_.hp && blue && !blue->HP, greenDone = green_.hp && green && !green->HP;
    // If just one life rose, that side took the tower. If both or neither rose, the builders
    // decide, blue first, and with no sign from them the row names no taker.
    const char* taker = blueUp != greenUp       ? (blueUp ? "blue" : "green")
                        : blueDone || greenDone ? (blueDone ? "blue" : "green")
                                                : nullptr;
    Row(world, t, taker ? (std::string("hp_tower_taken_by_") + taker).c_str() : "hp_tower_taken");
  }
  for (auto [side, life, name] : {std::tuple{&blue_, blueLife, "blue_base_first_damage"},
                                  std::tuple{&green_, greenLife, "green_base_first_damage"}}) {
    if (!side->damaged && life < side->life) {
      side->damaged = true;
      Row(world, t, name);
    }
    // Updated every frame, so a hit after a heal counts as damage even while the life is above its
    // starting value.
    side->life = life;
  }
  blue_.hp = blue && blue->HP;
  green_.hp = green && green->HP;

  // Regular rows carry the multiple of the interval and not the clock. With an interval of 0.1,
  // nextRow_ 2 and t 0.35, one row for 0.20 is written and nextRow_ becomes 4.
  if (t + kEps >= double(nextRow_) * kInterval) {
    Row(world, double(nextRow_) * kInterval, "");
    nextRow_ = long(std::floor((t + kEps) / kInterval)) + 1;
  }
  if (match.gameState == GameState::Win || match.gameState == GameState::Lose) {
    Row(world, t, match.gameState == GameState::Win ? "victory" : "defeat");
    running_ = false;
    decided_ = true;
  }
}

void Timeline::Row(World& world, double t, const char* event) {
  AIManager* sides[2] = {blue_.builder.TryGet(), green_.builder.TryGet()};
  int soldiers[2][2] = {};  // [blue, green][melee, ranged]
  // Soldiers are found by their side's tag; tagged objects without a CornermanManager are not
  // counted.
  for (int s = 0; s < 2; ++s)
    for (const ObjectRef& o : world.FindWithTag(s == 0 ? tags::kBlue : tags::kGreen))
      if (const auto* c = o->GetComponent<CornermanManager>()) ++soldiers[s][c->isRanged() ? 1 : 0];
  char time[32];
  std::snprintf(time, sizeof time, "%.2f", t < 0.005 ? 0.0 : t);
  out_ << matches_ << ',' << level_ << ',' << time << ',' << event;
  for (AIManager* b : sides)
    out_ << ',' << PrintFloat(Life(b));
  for (AIManager* b : sides)
    out_ << ',' << (b && b->kale ? b->kale->kaleParts : 0);
  for (auto& kinds : soldiers)
    out_ << ',' << kinds[0] << ',' << kinds[1];
  for (AIManager* b : sides)
    out_ << ',' << (b ? FieldTraits<PlayState>::Print(b->playState) : std::string("none"));
  for (AIManager* b : sides)
    out_ << ',' << (b ? b->collectedBricks : 0);
  out_ << '\n';
}

// A match still undecided gets a last "timeout" row. The stream is tested after closing, because
// buffered rows may fail to be written only then.
std::string Timeline::Close(World& world) {
  if (!out_.is_open()) return "";
  if (running_) Row(world, world.time().time - startTime_, "timeout");
  out_.close();
  if (!out_) return "cannot write " + path_ + " in full";
  return "";
}

}  // namespace kale
