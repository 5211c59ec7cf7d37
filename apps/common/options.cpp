/*
 * Walks an argument list for the options the apps share and for an app's own. WalkOptions tries
 * each name as a flag, then as a shared option, then through the app's handler, and stops at the
 * first refusal. The steps answer in strings: empty for taken, kNotMine for an unknown name, other
 * text for a refusal.
 */
#include "apps/common/options.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/parse.h"

namespace kale {

// The leading control character keeps this apart from refusals written to be read.
const std::string kNotMine = "\x01not mine";

namespace {

constexpr int64_t kHighestLevel = 1000000;

// The shared options: "" when taken, a refusal, or kNotMine.
std::string SharedOption(const std::string& a, const std::string& v, SharedOptions& o) {
  if (a == "--level") {
    int64_t n = 0;
    std::string why = WholeOption(a, v, 0, kHighestLevel, "a level number", n);
    // kHighestLevel fits an int, so the cast loses nothing. A refused value leaves `level` as it
    // was.
    if (why.empty()) o.level = int(n);
    return why;
  }
  if (a == "--seed") {
    std::string why = ParseUnsigned(v, UINT64_MAX, o.seed);
    return why.empty() ? why : a + ": " + why + " (a seed)";
  }
  if (a == "--settings") {
    o.settings = v;
  } else if (a == "--content") {
    o.content = v;
  } else if (a == "--script") {
    o.script = v;
  } else if (a == "--record") {
    o.record = v;
  } else if (a == "--social-sdk") {
    if (v != "ok" && v != "fails") return "--social-sdk takes ok or fails";
    o.socialSdkOk = v == "ok";
  } else {
    return kNotMine;
  }
  return "";
}

}  // namespace

std::string WalkOptions(const std::vector<std::string>& args, SharedOptions& shared,
                        const std::vector<std::string>& flags,
                        const std::function<void(const std::string& flag)>& flag,
                        const OptionHandler& option) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Recorded before the name is judged. Values are stepped over, so `--level -5` records only
    // `--level`.
    if (a.rfind("-", 0) == 0) shared.given.push_back(a);
    if (a == "--help" || a == "-h") {
      shared.help = true;
      continue;
    }
    if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      flag(a);
      continue;
    }
    if (a.rfind("--", 0) != 0) return "unexpected argument \"" + a + "\"";
    if (i + 1 >= args.size()) {
      // Last on the line: an option the program has lacks its value; any other is unknown.
      std::string why = SharedOption(a, "", shared);
      if (why == kNotMine) why = option(a, "");
      // The empty value only serves to learn whether the name is known; the refusal it causes is
      // replaced by this one.
      return why == kNotMine ? "unknown option \"" + a + "\"" : a + " needs a value";
    }
    const std::string& v = args[++i];
    std::string why = SharedOption(a, v, shared);
    if (why == kNotMine) why = option(a, v);
    if (why == kNotMine) return "unknown option \"" + a + "\"";
    if (!why.empty()) return why;
  }
  return "";
}

std::string NumberOption(const std::string& name, const std::string& value, double min, double max,
                         const char* what, double& out) {
  std::string why = ParseNumber(value, min, max, out);
  return why.empty() ? why : name + ": " + why + " (" + what + ")";
}

std::string WholeOption(const std::string& name, const std::string& value, int64_t min, int64_t max,
                        const char* what, int64_t& out) {
  std::string why = ParseInteger(value, min, max, out);
  return why.empty() ? why : name + ": " + why + " (" + what + ")";
}

std::string NotAFile(const std::string& option, const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "";
  // The status follows symbolic links, so a link to a regular file passes.
  if (std::filesystem::is_regular_file(status)) return "";
  return option + ": " + path + " is not a file";
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  // Only `in` is tested: inserting an empty file's buffer sets the fail bit on `s`, yet the file
  // was read and its text is empty.
  return !in.bad();
}

}  // namespace kale
