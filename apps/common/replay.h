// Replays: a run written down as the world saw it, to play it again exactly and find where a
// change of the game first makes it differ.
//
// A replay is a text file, one thing a line:
//
//   kale-replay 1                       the format's version
//   seed 7
//   content-digest 3f2a...              of every file of the content tree (and the scene file)
//   content -                           the content folder and scene file the run named, as
//   scene -                             given ("-": the project's own)
//   social-sdk ok
//   draws 1                             whether the frames were drawn (the window) or not
//   screen 1080 1920                    the input's screen when the run began
//   setting level 1                     each stored value the run started from
//   FRAME WHAT ARGS...                  what reached the world before frame FRAME (from 1):
//       dt SECONDS                      the length of this frame and those after it
//       finger-down|finger-move|finger-up ID X Y   mouse-down|mouse-up|mouse-move X Y
//       key NAME    joystick X Y    screen W H    pause    resume
//       set EXPR VALUE    call EXPR     a script's changes of the world
//       check TIME DIGEST               after the frame: the digest of the world's state, then
//   * ID | = ID KEY VALUE | - ID          what of that state changed since the last check: an
//                                       object (re)listed whole, one of its values, one gone
//   end FRAMES                          the run's last frame
//
// The state is every object's name, parent, activity, tag and placement and every registered
// field of every component, in creation order, as text (`= 17 AIManager.collectedBricks 3`). It
// is checked once per second of game time and after the last frame. Numbers keep every bit.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/input.h"

namespace kale {

class World;

constexpr int kReplayVersion = 1;
// The most frames a replay may ask for: over four hours at 60 frames a second.
constexpr uint64_t kMaxReplayFrames = 1'000'000;

// The world's state as text: for each object in creation order, its values by key.
struct ObjectState {
  uint64_t id = 0;  // creation index
  std::vector<std::pair<std::string, std::string>> values;
  const std::string* Find(const std::string& key) const;
};
using WorldState = std::vector<ObjectState>;

WorldState CaptureState(const World& world);
uint64_t StateDigest(const WorldState& state);
// What differs between a recorded state and the world's now, one line each, at most `limit`
// lines (and one that says how many more): "#17 BlueBuilder AIManager.collectedBricks: recorded
// 3, now 4".
std::vector<std::string> StateDifferences(const WorldState& recorded, const WorldState& now,
                                          size_t limit = 40);

// A digest of every file under `contentRoot` (names and bytes, in name order) and of `sceneFile`
// when it is given: 16 hex digits.
std::string ContentDigest(const std::string& contentRoot, const std::string& sceneFile);

struct ReplayEvent {
  enum class Kind { Input, Set, Call };
  uint64_t frame = 0;
  Kind kind = Kind::Input;
  InputEvent input;
  std::string expr, value;  // set and call
};

// One line of what changed in the state since the last check.
struct StateChange {
  enum class Op { List, Set, Drop };  // `* ID`, `= ID KEY VALUE`, `- ID`
  Op op = Op::Set;
  uint64_t id = 0;
  std::string key, value;
};

struct ReplayCheck {
  uint64_t frame = 0;
  double time = 0;
  uint64_t digest = 0;
  std::vector<StateChange> changes;  // since the check before
  int line = 0;
};

struct Replay {
  int version = kReplayVersion;
  uint64_t seed = 1;
  std::string contentDigest;
  std::string content, scene;  // empty: the project's own
  bool socialSdkOk = true;
  bool draws = false;
  int screenWidth = 1080, screenHeight = 1920;
  std::map<std::string, int> settings;
  std::vector<ReplayEvent> events;                   // in the order they were fed
  std::vector<std::pair<uint64_t, double>> lengths;  // frame lengths from each frame on
  std::vector<ReplayCheck> checks;
  uint64_t frames = 0;
};

// The whole state recorded at check `index` of a replay.
WorldState RecordedState(const Replay& replay, size_t index);

// Reads a replay's text. "" or the refusal, naming the line: "line 12: expected ...".
std::string ParseReplay(const std::string& text, Replay& out);

// What a run records: the header when it starts, then everything its world's input is fed and
// every script change, each with its frame, and the checks. Attach it after the world is made
// and its stored settings set, before its first scene loads.
class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Opens `path` and writes the header. "" or why not.
  std::string Start(const std::string& path, World& world, uint64_t seed, bool socialSdkOk,
                    const std::string& content, const std::string& scene);
  bool active() const { return world_ != nullptr; }
  // A script's `set` or `call`, as it is played.
  void Command(const std::string& verb, const std::string& expr, const std::string& value);
  // Around each frame of the world: its length before, and after it the check when one is due.
  void BeforeFrame(double dt);
  void AfterFrame();
  // Writes the last check and the end line, and closes the file. "" or why it could not be
  // written.
  std::string Finish();

 private:
  void Line(const std::string& text);
  void Check();
  uint64_t NextFrame() const;

  World* world_ = nullptr;
  std::string path_;
  std::ofstream out_;
  std::optional<double> lastLength_;
  long lastSecond_ = 0;
  uint64_t lastChecked_ = 0;
  WorldState previous_;
};

// Plays a replay's input into a world, frame by frame, and checks its state.
class ReplayPlayer {
 public:
  explicit ReplayPlayer(const Replay& replay) : replay_(replay) {}

  // Applies what reached the world before frame `frame` and returns that frame's length.
  // Failed `set` and `call` lines are reported on `err`.
  double BeforeFrame(World& world, uint64_t frame, std::ostream& err);
  // After frame `frame`: when the replay checks it and the state differs, the mismatch (the
  // recorded check, and the frame of the last check that matched, 0 for none).
  struct Mismatch {
    const ReplayCheck* check;
    uint64_t lastMatched;
    double lastMatchedTime;
  };
  std::optional<Mismatch> AfterFrame(World& world, uint64_t frame);
  // What reached the world after the last frame (a pause it ended in).
  void AtEnd(World& world, std::ostream& err);

 private:
  const Replay& replay_;
  size_t nextEvent_ = 0, nextLength_ = 0, nextCheck_ = 0;
  double length_ = 1.0 / 60.0;
  uint64_t lastMatched_ = 0;
  double lastMatchedTime_ = 0;
};

}  // namespace kale
