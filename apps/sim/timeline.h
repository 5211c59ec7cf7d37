// kale-sim --timeline FILE.csv: the course of each match as a table a designer can plot
// (tools/timeline.py). Every 0.1 s of match time, from the first touch to the result, one row
// holds both bases' life, both castles' parts, the living soldiers of each side by kind, and
// both builders' states and carried bricks. An event gets a row of its own at the frame it
// happens, named in the `event` column (empty on the regular rows):
//
//   first_touch                  the match starts (t = 0)
//   hp_tower_shown               the HP tower comes up
//   hp_tower_taken_by_blue|green the HP tower is chopped, and by whom (hp_tower_taken when
//                                nothing shows who: it was switched off by a script)
//   blue_base_first_damage       the first life a base loses
//   green_base_first_damage
//   victory|defeat|timeout       the result; timeout when the run ends first
//
// The columns, in order:
//   match,level,t,event,blue_life,green_life,blue_parts,green_parts,blue_melee,blue_ranged,
//   green_melee,green_ranged,blue_state,green_state,blue_bricks,green_bricks
// `t` is seconds since the match's first touch.
#pragma once

#include <fstream>
#include <string>

#include "engine/handle.h"
#include "vocabulary/enums.h"

namespace kale {

class World;
class AIManager;
class MyGameManager;

class Timeline {
 public:
  // Seconds of match time between two regular rows.
  static constexpr double kInterval = 0.1;

  // Opens the file and writes the header: "" or why it cannot be written.
  std::string Open(const std::string& path);
  // Call after every frame.
  void AfterFrame(World& world);
  // The run stops: an undecided match still on ends with a timeout row. Returns "" or why the
  // file could not be written in full.
  std::string Close(World& world);

 private:
  struct Side {
    Ref<AIManager> builder;
    float life = 0;
    bool damaged = false;
    bool hp = false;  // the builder's strikes were meant for the HP tower
  };
  void Begin(World& world, MyGameManager& match);
  void Watch(World& world, MyGameManager& match);
  void Row(World& world, double t, const char* event);

  std::ofstream out_;
  std::string path_;
  int scenesSeen_ = -1;
  int matches_ = 0;
  int level_ = 0;
  bool running_ = false;  // between the first touch and the result
  double startTime_ = 0;
  long nextRow_ = 0;      // index of the next regular row
  bool decided_ = false;  // the match has its result; no rows until the next scene's match
  bool hpShown_ = false;
  bool hpTaken_ = false;
  Ref<MyGameManager> match_;
  Side blue_, green_;
};

}  // namespace kale
