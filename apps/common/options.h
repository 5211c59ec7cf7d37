// The command line both apps share: how options are walked, how their numbers are read, and the
// options that mean the same in the window and the headless runner.
//
//   --level N  --seed S  --settings FILE  --content DIR  --script FILE  --social-sdk ok|fails
//   --record FILE  --help (-h)
//
// Every number goes through engine/parse.h; a refusal names the option and what it expected
// ("--level: \"two\" is not a whole number (a level number)").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kale {

struct SharedOptions {
  std::optional<int> level;
  uint64_t seed = 1;
  std::string settings;  // empty: the app's default
  std::string content;   // empty: the project's content folder
  std::string script;
  std::string record;       // where to write a replay of the run; empty: none
  bool socialSdkOk = true;  // whether the stand-in social SDK's start succeeds
  bool help = false;
  std::vector<std::string> given;  // every option and flag named, in order
};

// What an app does with one option of its own: "" when taken, the refusal otherwise, or
// kNotMine when the name is none of its options.
extern const std::string kNotMine;
using OptionHandler = std::function<std::string(const std::string& name, const std::string& value)>;

// Walks "--name value" pairs and bare flags: `flags` are the app's options without a value
// (--help and -h are always flags); `option` takes each option with its value, after the shared
// ones. "" or the first refusal ("--seed needs a value", "unknown option \"--x\"").
std::string WalkOptions(const std::vector<std::string>& args, SharedOptions& shared,
                        const std::vector<std::string>& flags,
                        const std::function<void(const std::string& flag)>& flag,
                        const OptionHandler& option);

// The readings of an option's number, with the option and what it is in the refusal:
// "--fps: \"0\" is out of range: from 1 to 10000 (frames per second)".
std::string NumberOption(const std::string& name, const std::string& value, double min, double max,
                         const char* what, double& out);
std::string WholeOption(const std::string& name, const std::string& value, int64_t min, int64_t max,
                        const char* what, int64_t& out);

// A script, scene or replay names a file, not a folder or a device: "" (also when it does not
// exist: its reader says so) or "--script: PATH is not a file".
std::string NotAFile(const std::string& option, const std::string& path);

// A file's whole text; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text);

}  // namespace kale
