#include "apps/sim/match_report.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"
#include "vocabulary/enums.h"

namespace kale {

namespace {
std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", s);
  return text;
}

// Milliseconds to the microsecond.
std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ms);
  return text;
}

// A mean count with three significant digits (a count of 0 reads "0", and a rare allocation
// still shows, as 0.00125), and whole above 100.
std::string Mean(double n) {
  char text[32];
  std::snprintf(text, sizeof text, n >= 100 ? "%.0f" : "%.3g", n);
  return text;
}
}  // namespace

std::string MatchReport::Line() const {
  return "match " + std::to_string(match) + ": level=" + std::to_string(level) +
         " result=" + result + " seconds=" + Seconds(seconds) +
         " blue_parts=" + std::to_string(blueParts) + " green_parts=" + std::to_string(greenParts) +
         " blue_soldiers_made=" + std::to_string(blueSoldiersMade) +
         " green_soldiers_made=" + std::to_string(greenSoldiersMade) +
         " stored_level=" + std::to_string(storedLevel) + FrameFields();
}

std::string MatchReport::FrameFields() const {
  if (!frames) return "";
  const FrameFigures& f = *frames;
  return " frame_ms_p50=" + Milliseconds(f.p50Ms) + " frame_ms_p99=" + Milliseconds(f.p99Ms) +
         " frame_ms_max=" + Milliseconds(f.maxMs) + " load_ms=" + Milliseconds(f.loadMs) +
         " allocs_per_frame=" + (f.allocsPerFrame ? Mean(*f.allocsPerFrame) : "none");
}

std::string MatchReport::Json() const {
  nlohmann::ordered_json j{{"match", match},
                           {"level", level},
                           {"result", result},
                           {"seconds", std::stod(Seconds(seconds))},
                           {"blue_parts", blueParts},
                           {"green_parts", greenParts},
                           {"blue_soldiers_made", blueSoldiersMade},
                           {"green_soldiers_made", greenSoldiersMade},
                           {"stored_level", storedLevel}};
  if (frames) {
    const FrameFigures& f = *frames;
    j["frame_ms_p50"] = std::stod(Milliseconds(f.p50Ms));
    j["frame_ms_p99"] = std::stod(Milliseconds(f.p99Ms));
    j["frame_ms_max"] = std::stod(Milliseconds(f.maxMs));
    j["load_ms"] = std::stod(Milliseconds(f.loadMs));
    j["allocs_per_frame"] =
        f.allocsPerFrame ? nlohmann::ordered_json(std::stod(Mean(*f.allocsPerFrame))) : nullptr;
  }
  return j.dump();
}

// What stays the same while a level lasts: its number as loaded (a win advances the loader's
// number before the reload) and the castles of the two playing sides, which come with it.
void MatchWatcher::FirstLook(World& world) {
  if (auto* loader = world.FindObjectOfType<GameManager>()) level_ = loader->currentLevel;
  for (const auto& o : world.objects()) {
    if (!o->activeInHierarchy()) continue;
    Kale* castle = o->GetComponent<Kale>();
    if (!castle || !castle->aIManager) continue;
    AIManager& builder = *castle->aIManager;
    Side* side = builder.midMan == MidMan::Player  ? &blue_
                 : builder.midMan == MidMan::Green ? &green_
                                                   : nullptr;
    if (!side || side->castle) continue;
    side->castle = castle;
    side->builder = castle->aIManager;
    side->idAtStart = builder.cornermenID;
  }
}

void MatchWatcher::Observe(World& world) {
  // Looked up once per scene (again while the scene shows none that is active).
  MyGameManager* manager = manager_.TryGet();
  if (!manager || !manager->gameObject().activeInHierarchy()) {
    manager = world.FindObjectOfType<MyGameManager>();
    manager_ = manager;
  }
  if (!manager) return;
  if (!live_) FirstLook(world);
  double now = world.time().time;
  GameState state = manager->gameState;
  if (state != GameState::None && startTime_ < 0) startTime_ = now;
  if (result_.empty() && (state == GameState::Win || state == GameState::Lose)) {
    result_ = state == GameState::Win ? "victory" : "defeat";
    endTime_ = now;
  }
  auto made = [](const Side& s) { return s.builder ? s.builder->cornermenID - s.idAtStart : 0; };
  if (blue_.castle) last_.blueParts = blue_.castle->kaleParts;
  if (green_.castle) last_.greenParts = green_.castle->kaleParts;
  if (blue_.builder) last_.blueSoldiersMade = made(blue_);
  if (green_.builder) last_.greenSoldiersMade = made(green_);
  live_ = true;
}

MatchReport MatchWatcher::Finish(World& world, const std::string& result, double endTime) {
  MatchReport r = last_;
  r.match = ++matches_;
  r.level = level_;
  r.result = result;
  r.seconds = startTime_ < 0 ? 0 : endTime - startTime_;
  r.storedLevel = world.settings().GetInt(kLevelKey, 1);
  return r;
}

std::optional<MatchReport> MatchWatcher::AfterFrame(World& world) {
  std::optional<MatchReport> report;
  if (scenesSeen_ != world.scenesLoaded()) {
    // A new scene: the match before it, if one was decided, has ended. A scene replaced before
    // its match was decided (the tuning panel's reset) is no match to report.
    if (live_ && !result_.empty()) report = Finish(world, result_, endTime_);
    scenesSeen_ = world.scenesLoaded();
    live_ = false;
    startTime_ = endTime_ = -1;
    result_.clear();
    blue_ = green_ = Side{};
    manager_ = nullptr;
    last_ = MatchReport{};
  }
  Observe(world);
  return report;
}

std::optional<MatchReport> MatchWatcher::AtCutOff(World& world) {
  if (!live_) return std::nullopt;
  double now = world.time().time;
  return result_.empty() ? Finish(world, "timeout", now) : Finish(world, result_, endTime_);
}

}  // namespace kale
