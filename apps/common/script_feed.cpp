/*
 * Walks once through the sorted actions, playing before each frame those due by its end. The
 * caller asks before every frame, runs it only on true, and uses the length left in dt. The
 * script's clock is computed when needed, from the world's time and the seconds counted while
 * paused.
 */
#include "apps/common/script_feed.h"

#include <algorithm>
#include <ostream>

#include "apps/common/replay.h"
#include "engine/probes.h"
#include "engine/world.h"

namespace kale {

namespace {

constexpr int kScriptWidth = 1080, kScriptHeight = 1920;
// Absorbs rounding in summed frame lengths, so a line at 1 s is not played a frame late because
// the sum came out just under 1.
constexpr double kSlack = 1e-9;

void Play(World& world, const ScriptAction& a, const std::string& prefix, Recorder* recorder,
          std::ostream& err) {
  Input& in = world.input();
  // On the script's own screen the pixels are taken as written.
  Vec2 at{a.x, a.y};
  if (in.screenWidth() != kScriptWidth || in.screenHeight() != kScriptHeight)
    at = {a.x * float(in.screenWidth()) / float(kScriptWidth),
          a.y * float(in.screenHeight()) / float(kScriptHeight)};
  const std::string& verb = a.verb;
  if (verb == "touch-begin") {
    in.FingerDown(0, at);
  } else if (verb == "touch-move") {
    in.FingerMove(0, at);
  } else if (verb == "touch-end") {
    in.FingerUp(0, at);
  } else if (verb == "click") {
    in.MouseButtonDown(at);
    in.MouseButtonUp(at);
  } else if (verb == "key") {
    in.KeyDown(a.name);
  } else if (verb == "joystick") {
    in.SetJoystick({a.x, a.y});
  } else if (verb == "pause" || verb == "resume") {
    world.Pause(verb == "pause");
  } else if (verb == "set" || verb == "call") {
    // The recorder hears the line before it is applied, so one that fails is recorded too.
    if (recorder) recorder->Command(verb, a.name, a.value);
    ProbeResult r = verb == "set" ? Assign(world, a.name, a.value) : Call(world, a.name);
    if (!r.ok) err << prefix << "script line " << a.line << ": " << r.text << "\n";
  }
}

}  // namespace

double ScriptFeed::Clock(const World& world) const {
  return world.time().time + away_;
}

bool ScriptFeed::BeforeFrame(World& world, double& dt, std::ostream& err) {
  auto frameEnd = [&] { return Clock(world) + std::min(dt, double(kMaxFrame)); };
  double end = frameEnd();
  while (next_ < actions_.size() && actions_[next_].time <= end + kSlack) {
    const ScriptAction& a = actions_[next_++];
    if (a.verb == "dt") {
      dt = a.seconds;
      // A new length moves the frame's end. From clock 1, a change from 0.02 to 0.005 pulls the
      // end from 1.02 to 1.005, and a line at 1.01 waits for a later frame.
      end = frameEnd();
    } else {
      Play(world, a, prefix_, recorder_, err);
    }
  }
  // Tested after the due lines are played, so a resume among them lets this very frame run.
  if (!world.paused()) return true;
  // Game time stands still in a pause; without this step the clock would too, and a later resume
  // would never come due.
  away_ += std::min(dt, double(kMaxFrame));
  return false;
}

}  // namespace kale
