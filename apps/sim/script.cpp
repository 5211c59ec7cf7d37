/*
 * Turns the text of a script into actions sorted by time, or into an error that names the first
 * bad line. Each line is split into a time, an action word and arguments, and the arguments have
 * to fit that action before it joins the list.
 */
#include "apps/sim/script.h"

#include <algorithm>
#include <sstream>

#include "engine/registry.h"

namespace kale {

namespace {

// ParseFloat decides whether the text is a number; std::stod then reads it again, so that the
// result has double precision and not that of a float.
bool ParseDouble(const std::string& s, double& out) {
  float f;
  if (!ParseFloat(s, f)) return false;
  out = std::stod(s);
  return true;
}

}  // namespace

ScriptParse ParseScript(const std::string& text) {
  ScriptParse result;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Clears the actions read so far, so a caller does not get the first half of a bad script.
  auto fail = [&](const std::string& what) {
    result.error = "line " + std::to_string(number) + ": " + what;
    result.actions.clear();
    return result;
  };
  while (std::getline(in, line)) {
    ++number;
    // std::getline leaves the carriage return of a Windows line ending in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 2, "//") == 0 || line[first] == ';')
      continue;
    std::istringstream words(line);
    std::string timeText, verb;
    words >> timeText >> verb;
    ScriptAction a;
    a.line = number;
    if (!ParseDouble(timeText, a.time) || a.time < 0)
      return fail("expected a time, got \"" + timeText + "\"");
    if (verb.empty()) return fail("expected an action after the time");
    a.verb = verb;
    std::vector<std::string> args;
    for (std::string w; words >> w;)
      args.push_back(w);
    auto needXY = [&]() {
      return args.size() == 2 && ParseFloat(args[0], a.x) && ParseFloat(args[1], a.y);
    };
    if (verb == "touch-begin" || verb == "touch-move" || verb == "touch-end" || verb == "click") {
      if (!needXY()) return fail(verb + " takes X Y in pixels");
    } else if (verb == "joystick") {
      if (!needXY() || a.x < -1 || a.x > 1 || a.y < -1 || a.y > 1)
        return fail("joystick takes X Y, each from -1 to 1");
    } else if (verb == "key") {
      if (args.size() != 1) return fail("key takes one key name");
      a.name = args[0];
    } else if (verb == "dt") {
      if (args.size() != 1 || !ParseDouble(args[0], a.seconds) || a.seconds <= 0)
        return fail("dt takes a frame length in seconds above 0");
    } else if (verb == "set") {
      if (args.size() < 2) return fail("set takes EXPR VALUE");
      a.name = args[0];
      // The words are joined with single spaces, so "set a 1   2" gives the value "1 2".
      for (size_t i = 1; i < args.size(); ++i)
        a.value += (i > 1 ? " " : "") + args[i];
    } else if (verb == "call") {
      if (args.size() != 1) return fail("call takes one EXPR");
      a.name = args[0];
    } else if (verb == "pause" || verb == "resume") {
      if (!args.empty()) return fail(verb + " takes nothing");
    } else {
      return fail("unknown action \"" + verb + "\"");
    }
    result.actions.push_back(std::move(a));
  }
  // The sort has to be stable: actions with equal times keep their order in the file, such as a
  // touch-begin and the touch-end after it.
  std::stable_sort(result.actions.begin(), result.actions.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.time < b.time; });
  return result;
}

}  // namespace kale
