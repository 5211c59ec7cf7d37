/*
 * Turns the text of an input script into a list of timed actions, refusing the whole script at its
 * first bad line. Loading reads the file and hands its text to the parser, which checks each
 * verb's arguments, fills one ScriptAction a line and at the end sorts them by time. Key names and
 * expressions stay plain text here, so whether a world knows them shows only when they are played.
 */
#include "apps/common/script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "apps/common/options.h"
#include "engine/parse.h"

namespace kale {

namespace {

constexpr double kLastTime = 1e6;
constexpr double kLongestFrame = 3600;

// A value for `set` is read by its field when the line is played; what can be no field's value
// (nan, infinities, numbers beyond a double or too near zero) is refused with the script instead.
// Returns "" or why.
std::string NonFinitePart(const std::string& value) {
  // Commas, brackets and spaces split the value, and the loop runs one step past the end with a
  // made-up comma so that the last word is tested too. "(1, -inf)" gives the words 1 and -inf, and
  // the second is refused.
  std::string part;
  for (size_t i = 0; i <= value.size(); ++i) {
    char c = i < value.size() ? value[i] : ',';
    if (c != ',' && c != '(' && c != ')' && c != ' ') {
      part += c;
      continue;
    }
    std::string word = part;
    part.clear();
    if (word.empty()) continue;
    std::string bare = word[0] == '-' || word[0] == '+' ? word.substr(1) : word;
    for (char& ch : bare)
      ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (bare == "nan" || bare == "inf" || bare == "infinity" || bare.rfind("nan(", 0) == 0)
      return "\"" + word + "\" is not a finite number";
    double d = 0;
    // Words that do not start like a number, such as true, are left for the field to judge.
    if (bare.empty() || !(std::isdigit(static_cast<unsigned char>(bare[0])) || bare[0] == '.'))
      continue;
    std::string why = ParseNumber(bare, -HUGE_VAL, HUGE_VAL, d);
    // Only refusals that mention "finite" or "zero" count, so this test depends on ParseNumber's
    // wording. A number malformed in another way passes here and is left to the field.
    if (why.find("finite") != std::string::npos || why.find("zero") != std::string::npos)
      return why;
  }
  return "";
}

}  // namespace

uint64_t FrameBudget(double seconds) {
  // For example, 2.5 seconds give (2.5 + 1) * 10000 = 35000 frames.
  return uint64_t(std::ceil((seconds + 1) * kMaxFramesPerSecond));
}

ScriptParse ParseScript(const std::string& text) {
  ScriptParse result;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Drops the actions read so far, so a failed parse never hands back half a script.
  auto fail = [&](const std::string& what) {
    result.error = "line " + std::to_string(number) + ": " + what;
    result.actions.clear();
    return result;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 2, "//") == 0 || line[first] == ';')
      continue;
    std::istringstream words(line);
    std::string timeText, verb;
    words >> timeText >> verb;
    ScriptAction a;
    a.line = number;
    if (std::string why = ParseNumber(timeText, 0, kLastTime, a.time); !why.empty())
      return fail("expected a time in seconds " + RangeText(0, kLastTime) + ": " + why);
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
      // The range given to ParseNumber starts at 0 itself, so a zero length needs its own test.
      if (args.size() != 1 || !ParseNumber(args[0], 0, kLongestFrame, a.seconds).empty() ||
          a.seconds <= 0)
        return fail("dt takes a frame length in seconds " + RangeText(0, kLongestFrame, false));
    } else if (verb == "set") {
      if (args.size() < 2) return fail("set takes EXPR VALUE");
      a.name = args[0];
      // The words are joined again with single spaces: a value may hold spaces, but a run of them
      // shrinks to one.
      for (size_t i = 1; i < args.size(); ++i)
        a.value += (i > 1 ? " " : "") + args[i];
      if (std::string why = NonFinitePart(a.value); !why.empty()) return fail("set: " + why);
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
  // Lines may stand in any order in the file. The stable sort keeps those of equal time in file
  // order, so a touch-begin and a touch-end both at 2 are played as written.
  std::stable_sort(result.actions.begin(), result.actions.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.time < b.time; });
  return result;
}

std::string LoadScript(const std::string& path, std::vector<ScriptAction>& actions) {
  if (std::string bad = NotAFile("--script", path); !bad.empty()) return bad;
  std::string text;
  if (!ReadWholeFile(path, text)) return "cannot read script " + path;
  ScriptParse parsed = ParseScript(text);
  if (!parsed.error.empty()) return path + ": " + parsed.error;
  // Reached only after a good parse; on a refusal the caller's list stays as it was.
  actions = std::move(parsed.actions);
  return "";
}

}  // namespace kale
