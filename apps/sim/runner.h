// kale-sim: plays the game headless, on simulated time, and prints what it is asked.
//
//   kale-sim [--scene FILE] [--level N] [--seed S] [--fps F] [--seconds T] [--matches K]
//            [--settings FILE] [--script FILE] [--probe T:EXPR]... [--every DT:EXPR]...
//            [--json] [--content DIR] [--player bot|idle|none] [--help]
//
// --player bot (the default) taps to start each match and plays the blue builder through the
// joystick; idle only taps to start; none touches nothing.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kale {

// Runs with the given arguments (without the program name). Exit code 0 after a clean run (and
// after --help, which prints every option), 2 for bad arguments or a bad script, 3 for a scene or
// level that cannot be loaded (at the start or after a match), 4 for a run that used up its frame
// budget (frames too short to reach its time).
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kale
