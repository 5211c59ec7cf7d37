/*
 * Writes a run of the world to a line-based text file, reads such a file back and plays it into
 * another world, comparing the two as it goes. CaptureState turns the world into ordered key and
 * value strings, and Digester reduces them to one number, which both recording and playing compute
 * at checked frames. Recorder writes a header, the input stamped with its frame, and at each check
 * a digest with the changes since the check before. Parser reads those lines in one pass, in the
 * order they are written. ReplayPlayer hands events over before a frame and compares digests after
 * it. Recorder expects Start, then BeforeFrame and AfterFrame around each frame, then Finish.
 */
#include "apps/common/replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <unordered_map>

#include "apps/common/options.h"
#include "engine/object.h"
#include "engine/parse.h"
#include "engine/probes.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

namespace {

// --- numbers and text, written so that reading them back gives every bit ---

std::string Num(double v) {
  // Without a precision, to_chars picks the shortest text that reads back as the same double. That
  // is at most 24 characters, so 32 leave room and the error code need not be looked at.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Floats need their own overload: 0.1f widened to double would print as 0.10000000149011612, where
// this gives 0.1.
std::string Num(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Zero-padded to 16 lower-case digits, the one form the parser takes for a digest; the seventeenth
// byte is the terminator.
std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// A value on one line: backslashes, line ends and tabs escaped, and spaces too in a word (a key,
// an expression, a key name).
std::string Escape(std::string_view text, bool word = false) {
  // In word mode "a b" becomes "a\sb", so a later split at spaces keeps it whole. Otherwise spaces
  // stay as they are, and the text must be the last thing on its line.
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (word && c == ' ')
      s += "\\s";
    else if (c == '\\')
      s += "\\\\";
    else if (c == '\n')
      s += "\\n";
    else if (c == '\r')
      s += "\\r";
    else if (c == '\t')
      s += "\\t";
    else
      s += c;
  }
  return s;
}

// Undoes Escape in either mode. An unknown letter after a backslash, or a backslash at the very
// end, gives false, and `out` then holds just the part decoded so far.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the letter after the backslash; the text "ab\" has none and is refused before it
    // could be read past the end.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 's':
        out += ' ';
        break;
      default:
        return false;
    }
  }
  return true;
}

// --- the state ---

class Digester {
 public:
  // The 64-bit FNV-1a hash: XOR first, then multiply. Going through unsigned char keeps bytes
  // above 127 from being sign-extended. The hash runs on across calls, so "ab" then "c" equals "a"
  // then "bc" unless the caller adds separators.
  void Add(std::string_view text) {
    for (unsigned char c : text) {
      hash_ ^= c;
      hash_ *= 0x100000001b3ull;
    }
  }
  // StateDigest and StateBuilder::Digest both go through here, so a live state and one rebuilt
  // from a file hash the same bytes. The tabs and the line end keep neighbouring parts apart;
  // changing them makes digests already recorded stop matching.
  void Entry(uint64_t id, const std::string& key, const std::string& value) {
    Add(std::to_string(id));
    Add("\t");
    Add(key);
    Add("\t");
    Add(value);
    Add("\n");
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

std::string Placement(const Vec3& v) {
  return Num(v.x) + " " + Num(v.y) + " " + Num(v.z);
}

}  // namespace

// A linear search that gives the first match. The pointer goes into `values` and is good only
// until that list changes.
const std::string* ObjectState::Find(const std::string& key) const {
  for (const auto& [k, v] : values)
    if (k == key) return &v;
  return nullptr;
}

// Keeps the world's own object order. StateDifferences and Recorder::Check merge two states by id,
// and StateBuilder hashes in id order, so they rely on the ids rising through this list.
WorldState CaptureState(const World& world) {
  WorldState state;
  state.reserve(world.objects().size());
  std::unordered_map<std::string, int> seen;
  for (const auto& object : world.objects()) {
    const GameObject& o = *object;
    ObjectState s;
    s.id = o.creationIndex();
    auto& v = s.values;
    v.emplace_back("name", o.name());
    const GameObject* parent = o.node().parent();
    // The parent is named by its creation index, which tells apart parents of the same name; "-"
    // marks an object without one.
    v.emplace_back("parent", parent ? std::to_string(parent->creationIndex()) : "-");
    v.emplace_back("active", o.activeSelf() ? "true" : "false");
    v.emplace_back("tag", o.tag());
    v.emplace_back("position", Placement(o.node().localPosition()));
    const Quat& q = o.node().localRotation();
    v.emplace_back("rotation", Num(q.x) + " " + Num(q.y) + " " + Num(q.z) + " " + Num(q.w));
    v.emplace_back("scale", Placement(o.node().localScale()));
    // Numbering starts afresh for each object, so "#2" counts components within one object and not
    // across the world.
    seen.clear();
    for (const auto& component : o.components()) {
      const Component& c = *component;
      const TypeInfo* type = c.typeInfo();
      std::string prefix = type ? type->name() : "Component";
      // A second component of one type on one object: Type#2.
      if (int n = ++seen[prefix]; n > 1) prefix += "#" + std::to_string(n);
      v.emplace_back(prefix + ".enabled", c.enabled() ? "true" : "false");
      // Goes from the component's own type up through its bases, so derived fields come first.
      // Inherited fields still carry the component's own type name as prefix. This order is part
      // of the digest.
      for (const TypeInfo* t = type; t; t = t->base())
        for (const auto& field : t->fields())
          v.emplace_back(prefix + "." + field->name(), field->Print(c));
    }
    state.push_back(std::move(s));
  }
  return state;
}

// Depends on the order of objects and of keys, not just on their values.
uint64_t StateDigest(const WorldState& state) {
  Digester d;
  for (const ObjectState& o : state)
    for (const auto& [key, value] : o.values)
      d.Entry(o.id, key, value);
  return d.value();
}

// Walks both states side by side, both sorted by id. With recorded ids 1, 3 and present ids 1, 2,
// object 1 is compared key by key, 2 is reported as new, then 3 as gone.
std::vector<std::string> StateDifferences(const WorldState& recorded, const WorldState& now,
                                          size_t limit) {
  std::vector<std::string> lines;
  size_t more = 0;
  // Lines past the limit are counted, not kept, so the result can hold limit + 1 lines: the last
  // one tells how many were left out.
  auto add = [&](std::string line) {
    if (lines.size() < limit)
      lines.push_back(std::move(line));
    else
      ++more;
  };
  auto who = [](const ObjectState& o) {
    const std::string* name = o.Find("name");
    return "#" + std::to_string(o.id) + " " + (name ? *name : std::string("?"));
  };
  size_t i = 0, k = 0;
  while (i < recorded.size() || k < now.size()) {
    // The end tests come before the ids are compared, so neither list is read past its end.
    if (k == now.size() || (i < recorded.size() && recorded[i].id < now[k].id)) {
      add(who(recorded[i++]) + ": recorded, now gone");
    } else if (i == recorded.size() || now[k].id < recorded[i].id) {
      add(who(now[k++]) + ": now there, not recorded");
    } else {
      const ObjectState& a = recorded[i++];
      const ObjectState& b = now[k++];
      for (const auto& [key, value] : a.values) {
        const std::string* other = b.Find(key);
        if (!other)
          add(who(a) + " " + key + ": recorded " + value + ", now none");
        else if (*other != value)
          add(who(a) + " " + key + ": recorded " + value + ", now " + *other);
      }
      // The loop above goes through the recorded keys and cannot see a key that exists only now;
      // this one adds those.
      for (const auto& [key, value] : b.values)
        if (!a.Find(key)) add(who(a) + " " + key + ": now " + value + ", not recorded");
    }
  }
  if (more) lines.push_back("... and " + std::to_string(more) + " more");
  return lines;
}

// Hashes each file's relative name, size and bytes. A scene file counts by its bytes under a fixed
// name, so where it lies does not change the digest.
std::string ContentDigest(const std::string& contentRoot, const std::string& sceneFile) {
  namespace fs = std::filesystem;
  Digester d;
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code ec;
  fs::path root = contentRoot;
  // The error code keeps the walk from throwing: a folder that cannot be opened gives no files,
  // and an error on the way ends the walk.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec))
      files.emplace_back(it->path().lexically_relative(root).generic_string(), it->path());
  // Directories are walked in an unspecified order, so the names are sorted to give the same
  // digest for the same files. The generic form of the path has forward slashes on every platform.
  std::sort(files.begin(), files.end());
  if (!sceneFile.empty()) files.emplace_back("scene:", sceneFile);
  std::string bytes;
  for (const auto& [name, path] : files) {
    d.Add(name);
    // A zero byte cannot occur in a file name, so it marks where the name ends. The length is
    // given because a plain "\0" would make an empty view. The size written before the bytes marks
    // where they end in turn.
    d.Add(std::string_view("\0", 1));
    // Emptied so that the text of the file before cannot be hashed again under this name if the
    // read fails without touching it.
    bytes.clear();
    ReadWholeFile(path.string(), bytes);
    d.Add(std::to_string(bytes.size()));
    d.Add(std::string_view("\0", 1));
    d.Add(bytes);
  }
  return Hex(d.value());
}

// --- reading ---

namespace {

// A state rebuilt from its changes, with each object's keys indexed so that a long file costs
// time in proportion to its length.
class StateBuilder {
 public:
  // Applies one change; "" or why it cannot apply.
  std::string Apply(const StateChange& c) {
    switch (c.op) {
      case StateChange::Op::List: {
        // Creates the object or empties one already there; the Set changes that follow fill it.
        // The values and their index must be cleared together.
        Entry& e = objects_[c.id];
        e.state.id = c.id;
        e.state.values.clear();
        e.index.clear();
        return "";
      }
      case StateChange::Op::Drop:
        if (!objects_.erase(c.id)) return "object " + std::to_string(c.id) + " is not in the state";
        return "";
      case StateChange::Op::Set: {
        auto it = objects_.find(c.id);
        if (it == objects_.end()) return "object " + std::to_string(c.id) + " is not in the state";
        Entry& e = it->second;
        // The position offered is the one a new key would get: with two keys present, a third gets
        // index 2 and is appended. A known key keeps its place and only its value changes, so the
        // key order stays the one the digest was taken over.
        auto [at, added] = e.index.emplace(c.key, e.state.values.size());
        if (added)
          e.state.values.emplace_back(c.key, c.value);
        else
          e.state.values[at->second].second = c.value;
        return "";
      }
    }
    return "";
  }
  // The ordered map gives rising ids, the same order in which CaptureState's objects are expected,
  // so both digests can be compared.
  uint64_t Digest() const {
    Digester d;
    for (const auto& [id, e] : objects_)
      for (const auto& [key, value] : e.state.values)
        d.Entry(id, key, value);
    return d.value();
  }
  // Moves the objects out and leaves the builder empty.
  WorldState Take() {
    WorldState s;
    for (auto& [id, e] : objects_)
      s.push_back(std::move(e.state));
    objects_.clear();
    return s;
  }

 private:
  struct Entry {
    ObjectState state;
    // From a key to its position in state.values; it holds as long as values are only appended or
    // replaced in place.
    std::unordered_map<std::string, size_t> index;
  };
  std::map<uint64_t, Entry> objects_;
};

// A word of the file in a message: short, and on one line.
std::string Quote(std::string_view word) {
  std::string s = "\"";
  for (char c : word.substr(0, 40))
    s += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (word.size() > 40) s += "...";
  return s + "\"";
}

// Hands out views into the text instead of copies, so the text must outlive both the reader and
// the lines taken from it. The line number is that of the line read last, and 0 before the first.
class LineReader {
 public:
  explicit LineReader(const std::string& text) : text_(text) {}
  // The next line without its end; false at the end of the text.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    line = std::string_view(text_).substr(pos_, end - pos_);
    // Accepts files with CRLF line ends. No value loses anything, since Escape writes a carriage
    // return as a backslash and "r".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // May go one past the size when the last line has no line end, which is why the test at the
    // top is >= and not ==.
    pos_ = end + 1;
    ++number_;
    return true;
  }
  int number() const { return number_; }

 private:
  const std::string& text_;
  size_t pos_ = 0;
  int number_ = 0;
};

// The words of a line split at single spaces; `rest` is what follows the first `count` words.
std::vector<std::string_view> Words(std::string_view line, size_t count, std::string_view* rest) {
  // For "= 7 k a b" and a count of 2 this gives "=" and "7", with "k a b" as the rest. Two spaces
  // in a row give an empty word, and so does an empty line. Callers that want exactly two words
  // ask for three, so that a surplus one shows in the size.
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (words.size() < count && pos <= line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  if (rest) *rest = pos <= line.size() ? line.substr(pos) : std::string_view();
  return words;
}

bool ReadUnsigned(std::string_view text, uint64_t max, uint64_t& out) {
  return !text.empty() && ParseUnsigned(text, max, out).empty();
}

// Takes the text only if all of it is one finite number: from_chars also reads "inf" and "nan" and
// stops quietly at trailing characters. `out` is left alone on failure.
template <class F>
bool ReadFloat(std::string_view text, F& out) {
  if (text.empty()) return false;
  F v{};
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// The bounds passed in must fit an int, because the value is narrowed after the range check.
bool ReadInt(std::string_view text, int64_t min, int64_t max, int& out) {
  int64_t v = 0;
  if (text.empty() || !ParseInteger(text, min, max, v).empty()) return false;
  out = int(v);
  return true;
}

constexpr double kLongestFrame = 3600;
// The messages about screen sizes spell this number out, so they have to change with it.
constexpr int kLargestScreen = 100000;

// Fills the Replay while reading, so a refusal leaves it half filled; ParseReplay clears it then.
// State lines are also applied to state_ as they come, which shows at once a change to an object
// that is not there.
class Parser {
 public:
  Parser(const std::string& text, Replay& out) : in_(text), r_(out) {}

  std::string Run() {
    if (std::string why = Header(); !why.empty()) return why;
    std::string_view line;
    while (in_.Next(line)) {
      // Empty lines are skipped here and after "end", but not in the header, where each line has
      // its fixed place.
      if (line.empty()) continue;
      if (std::string why = Body(line); !why.empty()) return At(why);
      if (ended_) break;
    }
    if (!ended_)
      return "line " + std::to_string(in_.number()) +
             ": the replay ends without its \"end\" line (a run that did not finish writing it)";
    while (in_.Next(line))
      if (!line.empty()) return At("nothing may follow the \"end\" line");
    return "";
  }

 private:
  std::string At(const std::string& why) const {
    return "line " + std::to_string(in_.number()) + ": " + why;
  }

  // The next header line, which must start with `name`: its value.
  bool Expect(const char* name, std::string_view& value, std::string& why) {
    std::string_view line;
    if (!in_.Next(line)) {
      // No line was read, so the number is still that of the last one; the missing line is the
      // next.
      why = "line " + std::to_string(in_.number() + 1) + ": expected \"" + name +
            "\", found the end of the file";
      return false;
    }
    size_t n = std::char_traits<char>::length(name);
    // The space after the name is required, so "seeds 1" is not taken for "seed".
    if (line.substr(0, n) != name || line.size() < n + 1 || line[n] != ' ') {
      why = At(std::string("expected \"") + name + " ...\", found " + Quote(line));
      return false;
    }
    value = line.substr(n + 1);
    return true;
  }

  std::string Header() {
    std::string why;
    std::string_view v;
    if (!Expect("kale-replay", v, why)) {
      // A wrong first line means some other kind of file. An empty text has read no line, so its
      // number is 0 and it gets the message about the end of the file instead.
      return in_.number() == 1 ? "line 1: not a replay (it starts with \"kale-replay " +
                                     std::to_string(kReplayVersion) + "\")"
                               : why;
    }
    int version = 0;
    if (!ReadInt(v, 0, 1000000, version))
      return At("the format version " + Quote(v) + " is not a number");
    // Compared before anything else is read, so a file of another version is refused for its
    // version and not for some line that differs.
    if (version != kReplayVersion)
      return At("a replay of format version " + std::to_string(version) +
                "; this build reads version " + std::to_string(kReplayVersion) +
                " (record it again)");
    r_.version = version;
    if (!Expect("seed", v, why)) return why;
    if (!ReadUnsigned(v, UINT64_MAX, r_.seed))
      return At("the seed " + Quote(v) + " is not a whole number");
    if (!Expect("content-digest", v, why)) return why;
    if (v.size() != 16 || v.find_first_not_of("0123456789abcdef") != std::string_view::npos)
      return At("the content digest " + Quote(v) + " is not 16 hex digits");
    r_.contentDigest = std::string(v);
    for (auto [name, path] : {std::pair{"content", &r_.content}, {"scene", &r_.scene}}) {
      if (!Expect(name, v, why)) return why;
      // "-" stands for no path and leaves the field empty, so a path that is really empty is an
      // error.
      if (v != "-" && !Unescape(v, *path))
        return At(std::string("the ") + name + " path has a bad escape");
      if (v.empty()) return At(std::string("the ") + name + " path is empty (\"-\" for none)");
    }
    if (!Expect("social-sdk", v, why)) return why;
    if (v != "ok" && v != "fails") return At("social-sdk takes ok or fails");
    r_.socialSdkOk = v == "ok";
    if (!Expect("draws", v, why)) return why;
    if (v != "0" && v != "1") return At("draws takes 0 or 1");
    r_.draws = v == "1";
    if (!Expect("screen", v, why)) return why;
    auto w = Words(v, 3, nullptr);
    if (w.size() != 2 || !ReadInt(w[0], 1, kLargestScreen, r_.screenWidth) ||
        !ReadInt(w[1], 1, kLargestScreen, r_.screenHeight))
      return At("screen takes a width and a height in pixels, from 1 to 100000");
    return "";
  }

  // False means the line is no setting and belongs to the body. True means it was one, with `why`
  // empty if it was taken and the refusal otherwise.
  bool Setting(std::string_view line, std::string& why) {
    if (line.substr(0, 8) != "setting ") return false;
    auto w = Words(line.substr(8), 3, nullptr);
    int value = 0;
    std::string key;
    if (w.size() != 2 || w[0].empty() || !Unescape(w[0], key) ||
        !ReadInt(w[1], INT32_MIN, INT32_MAX, value))
      why = "setting takes a key and a whole number";
    else if (!r_.settings.emplace(key, value).second)
      why = "the setting " + Quote(key) + " comes twice";
    return true;
  }

  // Ends the check being read. At the end, the state after the last check must give its digest
  // (checking every one would cost the whole state at each: kale-sim --why checks the one it
  // names).
  std::string CloseCheck(bool end) {
    inCheck_ = false;
    // state_ has gathered the changes of every check so far, so at the end it must be the state of
    // the last one.
    if (end && !r_.checks.empty() && state_.Digest() != r_.checks.back().digest)
      return "the state written after the check of line " + std::to_string(r_.checks.back().line) +
             " does not give its digest";
    return "";
  }

  std::string StateLine(std::string_view line) {
    if (!inCheck_) return "a state line outside a check";
    std::string_view rest;
    auto w = Words(line, 2, &rest);
    StateChange c;
    if (w.size() < 2 || !ReadUnsigned(w[1], UINT64_MAX, c.id))
      return "expected an object's number after " + Quote(w[0]);
    if (w[0] == "*" || w[0] == "-") {
      // Comparing lengths also catches a trailing space, which leaves `rest` empty: "* 7 " is 4
      // long, while its two words and one space make 3.
      if (line.size() != w[0].size() + 1 + w[1].size())
        return "nothing may follow the object's number";
      c.op = w[0] == "*" ? StateChange::Op::List : StateChange::Op::Drop;
    } else {
      c.op = StateChange::Op::Set;
      std::string_view value;
      auto kv = Words(rest, 1, &value);
      // The value may be empty, but the space before it must be there: "= 7 k " is 6 long and
      // passes, "= 7 k" is 5 and is refused.
      if (kv.empty() || kv[0].empty() ||
          line.size() <= w[0].size() + w[1].size() + 2 + kv[0].size())
        return "= takes an object's number, a key and a value";
      if (!Unescape(kv[0], c.key) || !Unescape(value, c.value)) return "a bad escape";
    }
    // Applied before it is kept, so the changes stored in the replay are known to apply in order;
    // RecordedState relies on that and ignores Apply's result.
    if (std::string why = state_.Apply(c); !why.empty()) return why;
    r_.checks.back().changes.push_back(std::move(c));
    return "";
  }

  std::string Body(std::string_view line) {
    // Settings are taken only until the first other line; after that a "setting" line is refused
    // as a bad frame number.
    if (!sawBody_) {
      std::string why;
      if (Setting(line, why)) return why;
      sawBody_ = true;
    }
    char first = line[0];
    // These lines belong to the open check and must be caught before CloseCheck below, which would
    // end it.
    if (first == '*' || first == '=' || first == '-') return StateLine(line);
    std::string_view rest;
    auto w = Words(line, 2, &rest);
    if (std::string why = CloseCheck(w[0] == "end"); !why.empty()) return why;
    if (w[0] == "end") {
      if (w.size() != 2 || rest.size() || !ReadUnsigned(w[1], kMaxReplayFrames, r_.frames))
        return "end takes the number of frames, up to " + std::to_string(kMaxReplayFrames);
      // An action may carry the frame after the last, since input can still arrive once the final
      // frame has run. With "end 100" an action at frame 101 is fine and one at 102 is refused.
      // Checks and frame lengths must lie within the run itself.
      if (r_.frames + 1 < frame_) return "the end comes before frame " + std::to_string(frame_ - 1);
      if (!r_.checks.empty() && r_.checks.back().frame > r_.frames) return "a check after the end";
      if (!r_.lengths.empty() && r_.lengths.back().first > r_.frames)
        return "a frame length after the end";
      ended_ = true;
      return "";
    }
    uint64_t frame = 0;
    if (!ReadUnsigned(w[0], kMaxReplayFrames + 1, frame) || frame == 0)
      return "expected a frame number from 1 to " + std::to_string(kMaxReplayFrames + 1) +
             " or a state line, found " + Quote(w[0]);
    // Many lines may share a frame, but the numbers may not fall: the player goes through the
    // events once, from front to back.
    if (frame < frame_)
      return "frame " + std::to_string(frame) + " comes after frame " + std::to_string(frame_);
    frame_ = frame;
    if (w.size() < 2) return "expected what reached the world after the frame number";
    std::string_view verb = w[1];
    // Words would make one empty word of an empty rest, and "pause" must count none. The longest
    // action has three arguments, so five words are enough to show a surplus.
    auto args = rest.empty() ? std::vector<std::string_view>{} : Words(rest, 5, nullptr);
    if (verb == "set" || verb == "call") {
      ReplayEvent e;
      e.frame = frame;
      e.kind = verb == "set" ? ReplayEvent::Kind::Set : ReplayEvent::Kind::Call;
      std::string_view value;
      // Read from `rest` and not from `args`, because the value of a set may contain spaces.
      auto ex = Words(rest, 1, &value);
      if (ex.empty() || ex[0].empty() || !Unescape(ex[0], e.expr))
        return std::string(verb) + " takes an expression";
      if (e.kind == ReplayEvent::Kind::Call && !value.empty()) return "call takes one expression";
      if (e.kind == ReplayEvent::Kind::Set &&
          (rest.size() == ex[0].size() || !Unescape(value, e.value)))
        return "set takes an expression and a value";
      r_.events.push_back(std::move(e));
      return "";
    }
    auto count = [&](size_t n) { return args.size() == n; };
    if (verb == "dt") {
      double length = 0;
      if (!count(1) || !ReadFloat(args[0], length) || length <= 0 || length > kLongestFrame)
        return "dt takes a frame length in seconds " + RangeText(0, kLongestFrame, false);
      if (!r_.lengths.empty() && r_.lengths.back().first == frame)
        return "a second frame length for frame " + std::to_string(frame);
      if (frame > kMaxReplayFrames) return "a frame length after the last frame";
      r_.lengths.emplace_back(frame, length);
      return "";
    }
    if (verb == "check") {
      ReplayCheck c;
      c.frame = frame;
      c.line = in_.number();
      if (!count(2) || !ReadFloat(args[0], c.time) || c.time < 0 || args[1].size() != 16 ||
          args[1].find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return "check takes a game time and a digest of 16 hex digits";
      // Cannot throw: the test above let through exactly 16 hex digits, which fit 64 bits.
      c.digest = std::stoull(std::string(args[1]), nullptr, 16);
      // Lower frames were refused above, so this catches a repeat and keeps the checks strictly
      // rising, as the player needs.
      if (!r_.checks.empty() && r_.checks.back().frame >= frame)
        return "a second check of frame " + std::to_string(frame);
      if (frame > kMaxReplayFrames) return "a check after the last frame";
      r_.checks.push_back(std::move(c));
      inCheck_ = true;
      return "";
    }
    ReplayEvent e;
    e.frame = frame;
    InputEvent& in = e.input;
    using K = InputEvent::Kind;
    // Reads two arguments without looking at how many there are, so count() must come first in
    // each condition that uses it.
    auto xy = [&](size_t at) {
      return ReadFloat(args[at], in.position.x) && ReadFloat(args[at + 1], in.position.y);
    };
    const std::pair<const char*, K> pointers[] = {
        {"finger-down", K::FingerDown}, {"finger-move", K::FingerMove},
        {"finger-up", K::FingerUp},     {"mouse-down", K::MouseDown},
        {"mouse-up", K::MouseUp},       {"mouse-move", K::MouseMove},
        {"joystick", K::Joystick}};
    bool known = false;
    for (const auto& [name, kind] : pointers) {
      if (verb != name) continue;
      known = true;
      in.kind = kind;
      bool finger = kind == K::FingerDown || kind == K::FingerMove || kind == K::FingerUp;
      bool ok = finger ? count(3) && ReadInt(args[0], INT32_MIN, INT32_MAX, in.finger) && xy(1)
                       : count(2) && xy(0);
      if (!ok) return std::string(name) + (finger ? " takes a finger and X Y" : " takes X Y");
    }
    // A pointer action was filled in by the loop; the empty branch lets it go on to be stored with
    // the others.
    if (known) {
    } else if (verb == "key") {
      in.kind = K::Key;
      if (!count(1) || args[0].empty() || !Unescape(args[0], in.key))
        return "key takes one key name";
    } else if (verb == "screen") {
      in.kind = K::Screen;
      if (!count(2) || !ReadInt(args[0], 1, kLargestScreen, in.width) ||
          !ReadInt(args[1], 1, kLargestScreen, in.height))
        return "screen takes a width and a height in pixels, from 1 to 100000";
    } else if (verb == "pause" || verb == "resume") {
      in.kind = verb == "pause" ? K::Pause : K::Resume;
      if (!count(0)) return std::string(verb) + " takes nothing";
    } else {
      return "unknown action " + Quote(verb);
    }
    // The event's own kind was not set here, so ReplayEvent's default has to be Input for the
    // player to treat it as one.
    r_.events.push_back(std::move(e));
    return "";
  }

  LineReader in_;
  Replay& r_;
  StateBuilder state_;
  // The frame of the latest action or check. Starting at 1 lets a run of no frames end with "end
  // 0".
  uint64_t frame_ = 1;
  bool sawBody_ = false;
  bool inCheck_ = false;
  bool ended_ = false;
};

}  // namespace

// `out` is reset first and again on a refusal, so the caller gets a whole replay or a fresh one,
// never half of one.
std::string ParseReplay(const std::string& text, Replay& out) {
  out = Replay{};
  Parser parser(text, out);
  std::string why = parser.Run();
  if (!why.empty()) out = Replay{};
  return why;
}

// Each check stores only what changed, so the state at check 2 needs the changes of checks 0, 1
// and 2. An index past the end gives the state of the last check.
WorldState RecordedState(const Replay& replay, size_t index) {
  StateBuilder state;
  for (size_t i = 0; i <= index && i < replay.checks.size(); ++i)
    for (const StateChange& c : replay.checks[i].changes)
      state.Apply(c);
  return state.Take();
}

// --- recording ---

Recorder::~Recorder() {
  // The listener holds `this`, so it must go before the recorder does. Unless Finish was called,
  // the world must still be alive here.
  if (world_) world_->input().SetListener({});
}

std::string Recorder::Start(const std::string& path, World& world, uint64_t seed, bool socialSdkOk,
                            const std::string& content, const std::string& scene) {
  path_ = path;
  // Binary keeps "\n" from becoming CRLF on Windows; a file already there is overwritten.
  out_.open(path, std::ios::binary | std::ios::trunc);
  // world_ is not set yet, so after this failure Command, BeforeFrame, AfterFrame and Finish do
  // nothing.
  if (!out_) return "cannot write replay " + path;
  world_ = &world;
  std::ostringstream head;
  // The order of these lines is the one Parser::Header expects; both change together, along with
  // the version.
  head << "kale-replay " << kReplayVersion << "\n"
       << "seed " << seed << "\n"
       << "content-digest " << ContentDigest(world.content().root().string(), scene) << "\n"
       << "content " << (content.empty() ? "-" : Escape(content)) << "\n"
       << "scene " << (scene.empty() ? "-" : Escape(scene)) << "\n"
       << "social-sdk " << (socialSdkOk ? "ok" : "fails") << "\n"
       << "draws " << (world.draws() ? 1 : 0) << "\n"
       << "screen " << world.input().screenWidth() << " " << world.input().screenHeight() << "\n";
  // The settings must come before any other body line, as the parser stops taking them there.
  for (const auto& [key, value] : world.settings().values())
    head << "setting " << Escape(key, true) << " " << value << "\n";
  out_ << head.str();
  // Set only now, so that no event can be written ahead of the header. The lambda keeps `this`:
  // the recorder must stay at its address until Finish.
  world.input().SetListener([this](const InputEvent& e) {
    using K = InputEvent::Kind;
    auto at = [&] { return Num(e.position.x) + " " + Num(e.position.y); };
    switch (e.kind) {
      case K::FingerDown:
        Line("finger-down " + std::to_string(e.finger) + " " + at());
        break;
      case K::FingerMove:
        Line("finger-move " + std::to_string(e.finger) + " " + at());
        break;
      case K::FingerUp:
        Line("finger-up " + std::to_string(e.finger) + " " + at());
        break;
      case K::MouseDown:
        Line("mouse-down " + at());
        break;
      case K::MouseUp:
        Line("mouse-up " + at());
        break;
      case K::MouseMove:
        Line("mouse-move " + at());
        break;
      case K::Key:
        Line("key " + Escape(e.key, true));
        break;
      case K::Joystick:
        Line("joystick " + at());
        break;
      case K::Screen:
        Line("screen " + std::to_string(e.width) + " " + std::to_string(e.height));
        break;
      case K::Pause:
        Line("pause");
        break;
      case K::Resume:
        Line("resume");
        break;
    }
  });
  return "";
}

// What arrives between frames acts on the coming one: after 4 finished frames, input is stamped 5.
uint64_t Recorder::NextFrame() const {
  return world_->time().frameCount + 1;
}

void Recorder::Line(const std::string& text) {
  out_ << NextFrame() << ' ' << text << '\n';
}

// For a set the space is written even when the value is empty, since the parser tells "set x "
// from "set x" by it.
void Recorder::Command(const std::string& verb, const std::string& expr, const std::string& value) {
  if (!world_) return;
  Line(verb + " " + Escape(expr, true) + (verb == "set" ? " " + Escape(value) : ""));
}

void Recorder::BeforeFrame(double dt) {
  // Written only when the length changes, because the player keeps the last one: lengths 0.02,
  // 0.02, 0.03 give a dt line at frames 1 and 3. Num keeps every bit, so the exact comparison
  // loses nothing.
  if (!world_ || (lastLength_ && *lastLength_ == dt)) return;
  lastLength_ = dt;
  Line("dt " + Num(dt));
}

void Recorder::AfterFrame() {
  if (!world_) return;
  // One check for each whole second of game time reached. The small addition counts a sum of steps
  // that ends at 0.9999999999 as 1 second. A frame that jumps over several seconds gives a single
  // check.
  long second = long(std::floor(world_->time().time + 1e-9));
  if (second <= lastSecond_) return;
  lastSecond_ = second;
  Check();
}

void Recorder::Check() {
  uint64_t frame = world_->time().frameCount;
  WorldState now = CaptureState(*world_);
  // Stamped with the frame just finished, not the next one, so it does not go through Line. It
  // must come before its state lines, which the parser accepts only inside a check.
  out_ << frame << " check " << Num(world_->time().time) << " " << Hex(StateDigest(now)) << "\n";
  auto whole = [&](const ObjectState& o) {
    out_ << "* " << o.id << "\n";
    for (const auto& [key, value] : o.values)
      out_ << "= " << o.id << " " << Escape(key, true) << " " << Escape(value) << "\n";
  };
  size_t i = 0, k = 0;
  // The first check has nothing before it, so every object is written whole; later ones write the
  // differences, by the same merge over rising ids as StateDifferences.
  const WorldState& before = previous_;
  while (i < before.size() || k < now.size()) {
    if (k == now.size() || (i < before.size() && before[i].id < now[k].id)) {
      out_ << "- " << before[i++].id << "\n";
    } else if (i == before.size() || now[k].id < before[i].id) {
      whole(now[k++]);
    } else {
      const ObjectState& a = before[i++];
      const ObjectState& b = now[k++];
      // A "=" line can add a key at the end or replace a value, but not remove or move a key. If
      // the keys or their order changed, the object is therefore listed again from the start.
      bool sameKeys = a.values.size() == b.values.size() &&
                      std::equal(a.values.begin(), a.values.end(), b.values.begin(),
                                 [](const auto& x, const auto& y) { return x.first == y.first; });
      if (!sameKeys) {
        whole(b);
        continue;
      }
      for (size_t n = 0; n < b.values.size(); ++n)
        if (a.values[n].second != b.values[n].second)
          out_ << "= " << b.id << " " << Escape(b.values[n].first, true) << " "
               << Escape(b.values[n].second) << "\n";
    }
  }
  // The next check is written against this state, just as the reader will have rebuilt it by then.
  previous_ = std::move(now);
  lastChecked_ = frame;
}

std::string Recorder::Finish() {
  if (!world_) return "";
  uint64_t frames = world_->time().frameCount;
  // Adds a check for the last frame unless it has one, so the end of the run is compared too.
  if (frames > lastChecked_) Check();
  out_ << "end " << frames << "\n";
  world_->input().SetListener({});
  // Makes the other calls do nothing from here on, and a second Finish return "".
  world_ = nullptr;
  // Closed before the test, so that a failure to write out the last buffered bytes is noticed.
  // Earlier write errors are still set on the stream and come out here as well.
  out_.close();
  if (!out_) return "cannot write replay " + path_;
  return "";
}

// --- playing ---

double ReplayPlayer::BeforeFrame(World& world, uint64_t frame, std::ostream& err) {
  const auto& events = replay_.events;
  Input& in = world.input();
  // Takes everything up to this frame in file order, so events of a frame the caller passed over
  // still arrive. The position only moves forward: frames must be given in rising order.
  while (nextEvent_ < events.size() && events[nextEvent_].frame <= frame) {
    const ReplayEvent& e = events[nextEvent_++];
    if (e.kind != ReplayEvent::Kind::Input) {
      ProbeResult r =
          e.kind == ReplayEvent::Kind::Set ? Assign(world, e.expr, e.value) : Call(world, e.expr);
      // A command that fails is reported and the replay goes on; if it changed the outcome, the
      // next check shows it.
      if (!r.ok) err << "replay frame " << e.frame << ": " << r.text << "\n";
      continue;
    }
    const InputEvent& i = e.input;
    using K = InputEvent::Kind;
    switch (i.kind) {
      case K::FingerDown:
        in.FingerDown(i.finger, i.position);
        break;
      case K::FingerMove:
        in.FingerMove(i.finger, i.position);
        break;
      case K::FingerUp:
        in.FingerUp(i.finger, i.position);
        break;
      case K::MouseDown:
        in.MouseButtonDown(i.position);
        break;
      case K::MouseUp:
        in.MouseButtonUp(i.position);
        break;
      case K::MouseMove:
        in.MouseMove(i.position);
        break;
      case K::Key:
        in.KeyDown(i.key);
        break;
      case K::Joystick:
        in.SetJoystick(i.position);
        break;
      case K::Screen:
        in.SetScreenSize(i.width, i.height);
        break;
      case K::Pause:
        world.Pause(true);
        break;
      case K::Resume:
        world.Pause(false);
        break;
    }
  }
  const auto& lengths = replay_.lengths;
  // The last length that starts at or before this frame holds: with 0.02 from frame 1 and 0.03
  // from frame 3, frame 2 still gets 0.02.
  while (nextLength_ < lengths.size() && lengths[nextLength_].first <= frame)
    length_ = lengths[nextLength_++].second;
  return length_;
}

std::optional<ReplayPlayer::Mismatch> ReplayPlayer::AfterFrame(World& world, uint64_t frame) {
  const auto& checks = replay_.checks;
  // Frames without a check return before the costly capture. The frame must match exactly, so
  // AfterFrame has to be called for every checked frame: a check passed over stays next in line
  // and blocks those after it.
  if (nextCheck_ >= checks.size() || checks[nextCheck_].frame != frame) return std::nullopt;
  const ReplayCheck& c = checks[nextCheck_++];
  if (StateDigest(CaptureState(world)) == c.digest) {
    lastMatched_ = frame;
    lastMatchedTime_ = world.time().time;
    return std::nullopt;
  }
  // The last frame that matched comes along, since the run parted from the recording somewhere
  // after it. The pointer goes into the replay's checks and lives no longer than they do.
  return Mismatch{&c, lastMatched_, lastMatchedTime_};
}

// Delivers what arrived after the last frame: in a run of 100 frames those events are stamped 101.
// No frame follows, so the length returned is dropped.
void ReplayPlayer::AtEnd(World& world, std::ostream& err) {
  BeforeFrame(world, replay_.frames + 1, err);
}

}  // namespace kale
