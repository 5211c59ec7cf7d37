// The runner's account of each match: which level, how it ended and when, how far each castle
// rose and how many soldiers each side made, and the level stored for the next match.
#pragma once

#include <optional>
#include <string>

#include "apps/sim/frame_stats.h"
#include "engine/handle.h"

namespace kale {

class World;

struct MatchReport {
  int match = 0;  // 1 for the first match of the run
  int level = 0;
  std::string result;  // "victory", "defeat" or "timeout"
  double seconds = 0;  // from the first touch to the end (or to the cut-off)
  int blueParts = 0;
  int greenParts = 0;
  int blueSoldiersMade = 0;
  int greenSoldiersMade = 0;
  int storedLevel = 0;
  // With --stats: the figures of the match's frames, after the fields above.
  std::optional<FrameFigures> frames;

  // match N: level=L result=R seconds=S blue_parts=P ... stored_level=K, and with the frame
  // figures frame_ms_p50=... frame_ms_p99=... frame_ms_max=... load_ms=... allocs_per_frame=...
  std::string Line() const;
  std::string Json() const;

 private:
  std::string FrameFields() const;
};

// Watches the matches of one run frame by frame.
class MatchWatcher {
 public:
  // Call after every frame. Returns the report of a match that ended with this frame: its scene
  // was replaced by the next one.
  std::optional<MatchReport> AfterFrame(World& world);
  // The report of the match still on when the run stops, if one is: "timeout" unless it was
  // already decided and only waits for its reload.
  std::optional<MatchReport> AtCutOff(World& world);

 private:
  struct Side {
    Ref<class Kale> castle;
    Ref<class AIManager> builder;
    int idAtStart = 0;
  };
  void FirstLook(World& world);
  void Observe(World& world);
  MatchReport Finish(World& world, const std::string& result, double endTime);

  int matches_ = 0;
  int scenesSeen_ = -1;
  bool live_ = false;  // a level is loaded and has been observed
  int level_ = 0;
  double startTime_ = -1;  // when the match left its waiting state
  double endTime_ = -1;    // when it was decided
  std::string result_;
  Side blue_, green_;
  Ref<class MyGameManager> manager_;  // the match controller of this scene, once found
  MatchReport last_;                  // figures as last observed
};

}  // namespace kale
