// kale-sim: plays the game headless, on simulated time, and prints what it is asked.
//
//   kale-sim [--scene FILE] [--level N] [--seed S] [--fps F] [--seconds T] [--matches K]
//            [--settings FILE] [--script FILE] [--probe T:EXPR]... [--every DT:EXPR]...
//            [--json] [--content DIR] [--player bot|idle|none]
//
// --player bot (the default) taps to start each match and plays the blue builder through the
// joystick; idle only taps to start; none touches nothing.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kale {

// Runs with the given arguments (without the program name). Exit code 0 after a clean run,
// 2 for bad arguments or a bad script, 3 for content that cannot be loaded.
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Checks a command line as RunSim does before it runs anything: "" or why it is refused.
std::string CheckSimArgs(const std::vector<std::string>& args);

}  // namespace kale
