// kale: the game in a window.
//
//   kale [--level N] [--seed S] [--settings FILE] [--content DIR] [--player you|bot]
//        [--social-sdk ok|fails] [--screenshot FILE --after SECONDS [--script FILE]
//        [--audio-out FILE.wav]] [--record FILE] [--inspector [--select NAME]] [--help]
//
// --player bot hands the blue builder to the headless runner's bot (it taps to start each
// match and steers through the joystick), to watch a whole match or shoot one in progress.
// Plays on the wall clock at the display's refresh (vsync, 60 fps). With --screenshot it plays
// on simulated time instead (frames of 1/60 s, so a run reproduces), off-screen, and writes the
// frame at game time SECONDS as a PNG, then exits. The environment variable KALE_GLES=1 asks for
// an OpenGL ES 3.0 context, the phone's. --social-sdk fails makes the stand-in social SDK's
// initialisation fail, to see the game carry on without it. --inspector opens the inspector beside
// the game (F1 does in any run; apps/kale/object_panel.h), --select NAME selects an object in it.
// While the window runs, saving a file under the content folder reloads the scene
// (apps/kale/hot_reload.h).
// Sound plays through the machine's audio device where it has one (silently where not);
// --audio-out writes the mix of a screenshot run's game time to a WAV file (16-bit, 48 kHz,
// one channel), sample 0 at time 0.
// --record FILE writes a replay of the run (what the window fed the game, frame by frame),
// which kale-sim --replay plays back.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kale {

struct KaleOptions {
  std::optional<int> level;
  uint64_t seed = 1;
  std::string settings;  // empty: Settings::DefaultPath()
  std::string content;
  std::string screenshot;
  std::optional<double> after;
  std::string script;
  std::string audioOut;
  std::string record;       // --record FILE: a replay of the run
  bool bot = false;         // --player bot
  bool socialSdkOk = true;  // --social-sdk ok|fails
  bool help = false;        // --help or -h: print the usage and every option
  bool inspector = false;   // --inspector
  std::string select;       // --select NAME
};

// "" or why the arguments are refused.
std::string ParseKaleOptions(const std::vector<std::string>& args, KaleOptions& out);

// Exit codes: 0 after a clean run (and after --help), 2 for bad arguments, a bad script or a
// screenshot run whose frames are too short to reach its time, 3 for a scene or level that cannot
// be loaded, 4 when there is no window (no display, no GL context, no fonts), 5 when the
// screenshot or the WAV file cannot be written.
int RunKale(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kale
