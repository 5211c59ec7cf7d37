/*
 * Turns a command line into problem lines and an exit code. RunCommandLine reads the arguments,
 * then either hands over to BakeLevels or settles on a list of files and sends each through
 * CheckFile, which picks a check by the file's kind and collects the results in one Findings.
 * Scenes, levels and templates are really created in a world made for that one file; CreationWatch
 * gathers what fails on the way, and the rules then run on the created objects. Animator and
 * materials files are only parsed.
 */
#include "apps/check/checker.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/check/bake.h"
#include "apps/check/rules.h"
#include "engine/animation/animator_controller.h"
#include "engine/content.h"
#include "engine/content_desc.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/world.h"

namespace kale::check {

namespace fs = std::filesystem;

// An empty `where` drops out together with its colon, so a problem of the whole file reads `FILE:
// WHAT`.
std::string Problem::Line() const {
  return file + ": " + (where.empty() ? "" : where + ": ") + what;
}

// Only the name of the file's direct folder counts: a/levels/3.json is a level in whatever tree it
// sits, while levels/old/3.json is Unknown. The materials.json test comes first, so that name wins
// over the folder.
FileKind KindOf(const fs::path&, const fs::path& file) {
  if (file.extension() != ".json") return FileKind::Unknown;
  if (file.filename() == "materials.json") return FileKind::Materials;
  std::string folder = file.parent_path().filename().string();
  if (folder == "scenes") return FileKind::Scene;
  if (folder == "levels") return FileKind::Level;
  if (folder == "prefabs") return FileKind::Template;
  if (folder == "animators") return FileKind::Animator;
  return FileKind::Unknown;
}

std::vector<fs::path> ContentFiles(const fs::path& content) {
  std::vector<fs::path> files;
  for (const char* folder : {"scenes", "levels", "prefabs", "animators"}) {
    std::vector<fs::path> here;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(content / folder, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".json")
        here.push_back(entry.path());
    // Directory order is unspecified, so each folder's files are sorted to give the same output on
    // each run. The order is by text, which puts 10.json before 2.json. A folder that cannot be
    // opened adds nothing.
    std::sort(here.begin(), here.end());
    files.insert(files.end(), here.begin(), here.end());
  }
  if (fs::exists(content / "materials.json")) files.push_back(content / "materials.json");
  return files;
}

namespace {

// A loader error names its file first; the rest is what went wrong.
void AddLoaderError(Findings& findings, const std::string& error) {
  // Problem::Line prints the file name itself, so it is cut off here: `levels/3.json: bad value`
  // is kept as `bad value`. An error that starts otherwise stays whole.
  std::string prefix = findings.file() + ": ";
  findings.Add("", error.starts_with(prefix) ? error.substr(prefix.size()) : error);
}

// What went wrong while the content was created: the failures the world reports (a creation
// step that stopped), and any other error it logged.
class CreationWatch {
 public:
  CreationWatch(World& world, const LogCapture& log) : world_(world), log_(log) {
    // The hook keeps `this`, so the watch must stay where it was made and the world must outlive
    // it; the destructor takes the hook out again.
    world_.SetFailureHook([this](const StepFailure& f) { failures_.push_back(f); });
  }
  ~CreationWatch() { world_.SetFailureHook({}); }
  // Begins a new stretch. Old failures are dropped, but the log belongs to CheckFile and is
  // read-only here, so only its length is remembered and AddTo reads on from there.
  void Mark() {
    failures_.clear();
    mark_ = log_.entries().size();
  }
  // Adds what went wrong since Mark, but nothing inside the objects at `skipRoots` (which
  // answer in their own files) and no log line that `skip` accepts.
  void AddTo(Findings& findings, const std::vector<std::string>& skipRoots,
             const std::function<bool(const std::string&)>& skip = {}) const {
    auto inside = [&](const std::string& path) {
      return std::any_of(skipRoots.begin(), skipRoots.end(), [&](const std::string& root) {
        // The added slash keeps siblings apart: with the root `Level`, `Level/Door` is inside and
        // `Level2` is not.
        return path == root || path.starts_with(root + "/");
      });
    };
    std::set<std::string> reported;
    for (const StepFailure& f : failures_) {
      // Noted before the skip test, so a log entry with the same text is passed over below even
      // when the failing object answers in another file.
      reported.insert(f.Line());
      if (!inside(f.objectPath))
        findings.Add(f.objectPath, f.type + " " + f.step + " fails: " + f.what);
    }
    for (size_t i = mark_; i < log_.entries().size(); ++i) {
      const LogEntry& entry = log_.entries()[i];
      if (entry.level != LogLevel::Error || reported.count(entry.text)) continue;
      if (skip && skip(entry.text)) continue;
      findings.Add("", "while creating: " + entry.text);
    }
  }

 private:
  World& world_;
  const LogCapture& log_;
  std::vector<StepFailure> failures_;
  size_t mark_ = 0;
};

// Returns true only when `doc` holds a parsed document. Otherwise the reason is already among the
// findings and the caller has nothing to add.
bool ReadJson(const fs::path& file, nlohmann::json& doc, Findings& findings) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    findings.Add("", "no such content file");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (std::string error = ContentLibrary::ParseJson(text.str(), doc); !error.empty()) {
    findings.Add("", error);
    return false;
  }
  return true;
}

// A level or template file: loaded as the game loads templates, copied once, then checked.
void CheckObjectFile(World& world, World& scratch, const LogCapture& log, const fs::path& file,
                     bool level, Findings& findings) {
  auto loaded = world.content().LoadFile(file);
  if (!loaded.value) {
    AddLoaderError(findings, loaded.error);
    return;
  }
  // The checks below take a single root, so a file with none or several stops here, before
  // anything is created.
  if (loaded.value.desc()->roots.size() != 1) {
    findings.Add("", "a template holds exactly one root object, not " +
                         std::to_string(loaded.value.desc()->roots.size()));
    return;
  }
  CreationWatch watch(world, log);
  watch.Mark();
  ObjectRef copy = world.Copy(loaded.value);
  // Collected before the null test, because when the copy fails these failures are what explains
  // it.
  watch.AddTo(findings, {});
  if (!copy) return;
  if (level) CheckLevelRoot(*copy, scratch, findings);
  // A template on its own answers only for what it sets itself; a level for everything.
  CheckHierarchy(*copy, /*placed=*/level, scratch, findings);
}

// The app scene, created as at start-up; the level it loads answers in its own file.
void CheckSceneFile(World& world, World& scratch, const LogCapture& log, const fs::path& file,
                    Findings& findings) {
  auto loaded = world.content().LoadFile(file);
  if (!loaded.value) {
    AddLoaderError(findings, loaded.error);
    return;
  }
  const std::string& scene = GetContentResolver().appScene;
  // Ties the app scene's name to the file being checked. This has to come before LoadSceneNow,
  // which is given only the name.
  world.SetSceneFile(scene, file);
  CreationWatch watch(world, log);
  watch.Mark();
  world.LoadSceneNow(scene);
  // What the scene loads from other files (its level) answers in those files.
  std::vector<const GameObject*> elsewhere = LoadedElsewhere(world);
  std::vector<std::string> skipRoots;
  for (const GameObject* o : elsewhere)
    skipRoots.push_back(o->Path());
  // A level that cannot be loaded is that level's problem, not the scene's.
  watch.AddTo(findings, skipRoots, [](const std::string& line) {
    return line.find("level template") != std::string::npos;
  });
  // Only objects without a parent start a walk, since CheckHierarchy covers their descendants
  // itself. Those from other files are left out here just as their creation failures were above.
  for (const auto& o : world.objects())
    if (!o->node().parent() &&
        std::find(elsewhere.begin(), elsewhere.end(), o.get()) == elsewhere.end())
      CheckHierarchy(*o, /*placed=*/true, scratch, findings);
  CheckScene(world, scratch, findings);
}

// The files every game loads: the app scene and levels 1 to 5. One problem per missing file.
std::vector<Problem> CheckTree(const fs::path& content) {
  std::vector<Problem> problems;
  std::vector<fs::path> needed{content / "scenes" / "1.json"};
  for (int level = 1; level <= 5; ++level)
    needed.push_back(content / "levels" / (std::to_string(level) + ".json"));
  // Only asks whether the six paths are regular files; what they hold is left to CheckFile. A
  // failed lookup counts as missing instead of throwing.
  for (const auto& file : needed) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
      problems.push_back(
          {file.string(), "",
           "missing: the game loads " +
               std::string(file.parent_path().filename() == "scenes" ? "the app scene"
                                                                     : "every level from 1 to 5") +
               " from here"});
  }
  return problems;
}

// Without --content, a file in a content tree's own folders is checked against that tree.
fs::path ContentRootOf(const fs::path& file, const fs::path& fallback) {
  // Two folders come off a file in a content folder: tree/levels/3.json gives `tree`, and
  // levels/3.json, where nothing is left, gives `.`. An empty path would not name the current
  // folder.
  switch (KindOf(fallback, file)) {
    case FileKind::Scene:
    case FileKind::Level:
    case FileKind::Template:
    case FileKind::Animator:
      return file.parent_path().parent_path().empty() ? fs::path(".")
                                                      : file.parent_path().parent_path();
    case FileKind::Materials:
      // materials.json lies directly in the root, so only one step up is needed.
      return file.parent_path().empty() ? fs::path(".") : file.parent_path();
    case FileKind::Unknown:
      break;
  }
  return fallback;
}

}  // namespace

std::vector<Problem> CheckFile(const fs::path& content, const fs::path& file) {
  Findings findings(file.string());
  // The engine's own lines (a creation step that failed, a template copied to look at) are
  // read from here or dropped; only problems reach the output.
  LogCapture log;
  World world(WorldConfig{content, {}, 1});
  // Templates are copied here to be looked at. In `world` those copies would show up among the
  // objects that the scene check walks.
  World scratch(WorldConfig{content, {}, 1});
  nlohmann::json doc;
  switch (KindOf(content, file)) {
    case FileKind::Scene:
      CheckSceneFile(world, scratch, log, file, findings);
      break;
    case FileKind::Level:
      CheckObjectFile(world, scratch, log, file, /*level=*/true, findings);
      break;
    case FileKind::Template:
      CheckObjectFile(world, scratch, log, file, /*level=*/false, findings);
      break;
    case FileKind::Animator:
      if (ReadJson(file, doc, findings)) try {
          // Parsed only for its exceptions: the result is dropped, and the message of a throw
          // becomes the finding.
          AnimatorController::Parse(doc);
        } catch (const std::exception& e) {
          findings.Add("", e.what());
        }
      break;
    case FileKind::Materials:
      if (ReadJson(file, doc, findings)) try {
          MaterialTable::Parse(doc);
        } catch (const std::exception& e) {
          findings.Add("", e.what());
        }
      break;
    case FileKind::Unknown:
      findings.Add("",
                   "not a content file the game loads (scenes/, levels/, prefabs/, animators/ "
                   "or materials.json)");
      break;
  }
  return findings.Take();
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  fs::path content = ContentLibrary::DefaultRoot();
  bool contentGiven = false;
  std::optional<fs::path> tree;  // a content folder given in place of files
  std::vector<fs::path> files;
  bool bake = false;
  // The work starts only after the whole line is read, while help and usage errors return at once.
  // `--bake --help` therefore prints the help and bakes nothing.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--bake") {
      bake = true;
    } else if (args[i] == "--content" && i + 1 < args.size()) {
      content = args[++i];
      contentGiven = true;
    } else if (args[i] == "--help" || args[i] == "-h") {
      out << "usage: kale-check [--content DIR] [DIR | FILES...] [--bake] [--help]\n"
             "Checks content files and prints one line per problem: FILE: OBJECT/PATH: what is\n"
             "wrong. Exits 1 when there is any, 2 for a bad command line.\n"
             "  --content DIR  the content tree the files are checked against (default: the\n"
             "                 tree each file sits in, or the game's own content)\n"
             "  DIR            check the whole content tree at DIR: every file under it, and\n"
             "                 that it holds scenes/1.json and levels 1 to 5\n"
             "  FILES...       check only these files\n"
             "  --bake         make every level's navigation bake (nav/N.nav) again instead\n"
             "  --help, -h     print this and exit\n";
      return 0;
    } else if (args[i] == "--content") {
      // Reached only when --content comes last, since the earlier branch takes it whenever another
      // argument follows.
      err << "kale-check: --content needs a folder\n";
      return 2;
    } else if (args[i].starts_with("-")) {
      err << "kale-check: unknown option " << args[i] << " (try --help)\n";
      return 2;
    } else if (std::error_code ec; fs::is_directory(args[i], ec)) {
      if (tree) {
        err << "kale-check: one content folder at a time (" << args[i] << ")\n";
        return 2;
      }
      tree = fs::path(args[i]);
    } else {
      // Whatever is neither an option nor an existing folder counts as a file, so a mistyped path
      // is left for CheckFile to report.
      files.emplace_back(args[i]);
    }
  }
  if (tree && !files.empty()) {
    err << "kale-check: a content folder or files, not both\n";
    return 2;
  }
  // A folder argument replaces the --content folder in either order: `--content a b`, with b a
  // folder, checks b.
  if (tree) {
    content = *tree;
    contentGiven = true;
  }
  if (bake) {
    if (!files.empty()) {
      err << "kale-check: --bake bakes the whole tree, not files\n";
      return 2;
    }
    return BakeLevels(content, out, err);
  }
  // Kept before the list is filled, because afterwards it is no longer empty and the checks of the
  // whole tree below still depend on the answer.
  bool wholeTree = files.empty();
  if (wholeTree) files = ContentFiles(content);
  // A tree with nothing to check ends with 2, not with a report of no problems.
  if (files.empty()) {
    err << "kale-check: no content files under " << content.string() << "\n";
    return 2;
  }
  // Counts rule errors, missing files, bake problems and file problems together. The summary's
  // file count is only the length of `files`, so there can be problems that belong to none of
  // them.
  size_t problems = 0;
  // A rule that names a field the registry no longer has would quietly check nothing.
  for (const std::string& e : RuleTableErrors()) {
    out << "kale-check rules: " << e << "\n";
    ++problems;
  }
  if (wholeTree) {
    for (const Problem& p : CheckTree(content)) {
      out << p.Line() << "\n";
      ++problems;
    }
    for (const Problem& p : CheckBakes(content)) {
      out << p.Line() << "\n";
      ++problems;
    }
  }
  // A given folder applies to the whole list. Without one, each file finds its own root, so files
  // from two trees can share a command line.
  for (const fs::path& file : files)
    for (const Problem& p :
         CheckFile(contentGiven ? content : ContentRootOf(file, content), file)) {
      out << p.Line() << "\n";
      ++problems;
    }
  if (problems > 0) {
    // The summary goes to `err`, which leaves only problem lines on `out` when there are problems.
    err << "kale-check: " << problems << " problem" << (problems == 1 ? "" : "s") << " in "
        << files.size() << " file" << (files.size() == 1 ? "" : "s") << "\n";
    return 1;
  }
  out << "kale-check: " << files.size() << " file" << (files.size() == 1 ? "" : "s")
      << ", no problems\n";
  return 0;
}

}  // namespace kale::check
