// Input scripts for both apps: one timed action a line, "T ACTION ARGS".
//   touch-begin X Y | touch-move X Y | touch-end X Y | click X Y   (pixels on 1080x1920)
//   key NAME | joystick X Y | dt SECONDS | set EXPR VALUE | call EXPR | pause | resume
// A finger's touches steer the floating joystick as a player's do; `pause` sends the app to the
// background (no frames run, game time stands still) until `resume`, and script times go on
// counting the time spent away.
// Blank lines and lines starting with "//" or ";" are ignored. Times run from 0 to 1000000
// seconds, frame lengths from above 0 to 3600 seconds; every number is finite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kale {

// The most frames a run plays in one game second. A run stops once it has played this many
// frames for each second it was asked for (and one second more): frames that a script made too
// short to move game time on cannot keep it going for ever.
constexpr double kMaxFramesPerSecond = 10000;
uint64_t FrameBudget(double seconds);

struct ScriptAction {
  double time = 0;
  std::string verb;
  float x = 0, y = 0;  // touch, click, joystick
  double seconds = 0;  // dt
  std::string name;    // key name, or the expression of set and call
  std::string value;   // set
  int line = 0;
};

struct ScriptParse {
  std::vector<ScriptAction> actions;  // in time order (stable for equal times)
  std::string error;                  // "line N: ..." for the first bad line
};

ScriptParse ParseScript(const std::string& text);

// Reads and parses the script file `path`: "" with its actions, or the refusal in one line
// ("--script: PATH is not a file", "cannot read script PATH", "PATH: line 3: ...").
std::string LoadScript(const std::string& path, std::vector<ScriptAction>& actions);

}  // namespace kale
