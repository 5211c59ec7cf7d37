// kale-sim: plays the game headless, on simulated time, and prints what it is asked.
//
//   kale-sim [--scene FILE] [--level N] [--seed S] [--fps F] [--seconds T] [--matches K]
//            [--settings FILE] [--script FILE] [--probe T:EXPR]... [--every DT:EXPR]...
//            [--json] [--content DIR] [--player bot|idle|none] [--social-sdk ok|fails]
//
// --player bot (the default) taps to start each match and plays the blue builder through the
// joystick; idle only taps to start; none touches nothing. --social-sdk fails makes the stand-in
// social SDK's initialisation fail (it succeeds by default).
//
// A script's `pause` sends the app to the background until its `resume`: no frames run and game
// time stands still, while the run's clock (script times, probes, --every, --seconds) goes on.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kale {

// Runs with the given arguments (without the program name). Exit code 0 after a clean run,
// 2 for bad arguments or a bad script, 3 for content that cannot be loaded.
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kale
