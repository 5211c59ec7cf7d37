// kale-check on a small clean content tree, and on copies of it broken one way each: every kind
// of problem comes out as one line naming the file, the object path and what is wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/check/checker.h"
#include "apps/check/rules.h"
#include "engine/registry.h"
#include "engine/validation.h"
#include "engine/world.h"

namespace kale::check {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Read in place by the tests that expect no problems; tests that break something work on a
// ContentCopy, so this tree stays unchanged.
const fs::path kClean = fs::path(KALE_TEST_FIXTURES) / "check" / "content";

// Searches depth first and returns a pointer into the document itself, so edits through it change
// the document. The pointer holds only until an array around the object grows or shrinks. An
// object without an id reads as having an empty one, so an empty id would match the first such
// object; Edit handles that case before calling here.
json* FindById(json& o, const std::string& id) {
  if (o.is_object() && o.value("id", "") == id) return &o;
  for (const char* key : {"objects", "children"})
    if (o.is_object() && o.contains(key))
      for (json& child : o[key])
        if (json* found = FindById(child, id)) return found;
  return nullptr;
}

// A copy of the clean content tree in a fresh temporary folder.
class ContentCopy {
 public:
  // The process id keeps test processes running at the same time apart, and the name keeps copies
  // within one process apart, so two living copies must not share a name.
  explicit ContentCopy(const std::string& name)
      : root_(fs::temp_directory_path() /
              ("kale-check-" + std::to_string(::getpid()) + "-" + name)) {
    // Clears what an interrupted run with the same process id may have left, since fs::copy
    // reports an error for a file that already exists. A folder that is not there is no error.
    fs::remove_all(root_);
    // Without the recursive option the contents of subfolders such as levels and prefabs would be
    // left out.
    fs::copy(kClean, root_, fs::copy_options::recursive);
  }
  // Runs also when an expectation has failed, so broken copies do not pile up in the temporary
  // folder.
  ~ContentCopy() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

  // Edits the object with `id`, or the whole document when `id` is empty.
  void Edit(const std::string& file, const std::string& id, const std::function<void(json&)>& f) {
    // A file that is missing or is not valid JSON makes parse throw, which fails the test.
    json doc = json::parse(std::ifstream(root_ / file));
    json* target = id.empty() ? &doc : FindById(doc, id);
    // ASSERT_NE leaves only this function, not the calling test: the failure is recorded, the file
    // stays as it was and the test goes on. The macro also needs a function that returns void.
    ASSERT_NE(target, nullptr) << "no object with id " << id << " in " << file;
    f(*target);
    // The temporary stream is closed at the end of the statement, so the checker reads the
    // complete file afterwards.
    std::ofstream(root_ / file) << doc.dump(2);
  }
  // Takes the text as it is, so it can also plant a file that is not valid JSON. The file need not
  // exist yet, but its folder must, because ofstream creates no directories.
  void Write(const std::string& file, const std::string& text) {
    std::ofstream(root_ / file) << text;
  }

 private:
  fs::path root_;
};

// Used for failure messages only. An empty list is written out as "(none)", so the message shows
// that the checker reported nothing.
std::string Lines(const std::vector<Problem>& problems) {
  std::string s;
  for (const auto& p : problems)
    s += "  " + p.Line() + "\n";
  return s.empty() ? "  (none)\n" : s;
}

// Numbers run from 0 to n - 1: Refs("@a/G", 3) gives "@a/G0", "@a/G1" and "@a/G2".
std::vector<std::string> Refs(const std::string& prefix, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    out.push_back(prefix + std::to_string(i));
  return out;
}

TEST(CheckRules, EveryRuleNamesARegisteredField) {
  std::vector<std::string> errors = RuleTableErrors();
  // Joined into one string, so a single failure shows each bad rule.
  std::string all;
  for (const auto& e : errors)
    all += e + "\n";
  EXPECT_TRUE(errors.empty()) << all;
}

// A component the checker has never heard of: its rules come with its registration.
class Lantern : public Component {
 public:
  ObjectRef wick;
  float brightness = 1;
  // The defaults of 1 and 1 satisfy CheckLantern, so a lantern breaks that rule only when its
  // content changes one of them.
  int flames = 1;
  int wicks = 1;
};

// Compares two fields, which a rule on a single field cannot do. Equal counts pass.
void CheckLantern(const Lantern& l, Validation& v) {
  if (l.flames > l.wicks) v.At(l.gameObject(), "Lantern.flames", "more flames than wicks");
}

// Shows three kinds of rule: a required reference, a range and a function over the whole
// component. The range leaves out its lower end and includes its upper one, as the expected
// message "not above 0 up to 10" says.
KALE_COMPONENT(Lantern)
    .field("wick", &Lantern::wick)
    .required("a lantern lights through its wick", SetBy::Template)
    .field("brightness", &Lantern::brightness)
    .above(0, 10, "a dark lantern shows nothing")
    .field("flames", &Lantern::flames)
    .field("wicks", &Lantern::wicks)
    .validate(CheckLantern);

TEST(CheckRules, AComponentsOwnRulesAreCheckedWithoutTheCheckerNamingThem) {
  ContentCopy copy("lantern");
  // Breaks each of the three rules once: wick is left out, brightness is 0, and flames is 2 while
  // wicks keeps its default of 1.
  copy.Write("prefabs/lantern.json", R"({"objects": [{"name": "Lantern", "components": [
      {"type": "Lantern", "brightness": 0, "flames": 2}]}]})");
  std::vector<Problem> problems = CheckFile(copy.root(), copy.root() / "prefabs/lantern.json");
  // A problem line starts with the file, then the object path, then component and field. The first
  // "Lantern" is the object's name and the second the component type.
  std::string head = (copy.root() / "prefabs/lantern.json").string() + ": Lantern/Lantern.";
  struct Expected {
    const char* field;
    const char* what;
  };
  for (const Expected& e : {Expected{"wick", "left empty; a lantern lights through its wick"},
                            Expected{"brightness", "is 0, not above 0 up to 10"},
                            Expected{"flames", "more flames than wicks"}}) {
    std::string start = head + e.field + ": ";
    // Looks for a matching line anywhere in the list, so neither the order of the problems nor
    // further ones matter.
    bool found = std::any_of(problems.begin(), problems.end(), [&](const Problem& p) {
      return p.Line().starts_with(start) && p.Line().find(e.what) != std::string::npos;
    });
    EXPECT_TRUE(found) << start << e.what << "\ngot:\n" << Lines(problems);
  }
}

TEST(CheckContent, TheCleanTreePasses) {
  for (const fs::path& file : ContentFiles(kClean)) {
    auto problems = CheckFile(kClean, file);
    // EXPECT rather than ASSERT, so one bad file does not hide the results of the files after it.
    EXPECT_TRUE(problems.empty()) << file << ":\n" << Lines(problems);
  }
}

// One row of the table below: a single way to break the clean tree and the line that must come of
// it. Either edit or text makes the change; when text is set, edit is not called and may be null.
struct Case {
  const char* name;
  const char* file;  // the file broken
  const char* id;    // the object edited ("" for the whole document)
  std::function<void(json&)> edit;
  // May differ from the broken file: a fault in animators/soldier.json is reported when a prefab
  // that uses the controller is checked.
  const char* checked;         // the file whose check must report it
  const char* where;           // "" for the file as a whole
  const char* what;            // a fragment of the message; null: the file must come out clean
  const char* text = nullptr;  // written over `file` instead of an edit
};

// Removes the override altogether, where other cases set it to null; both are expected to be
// reported as left empty.
void EraseSet(json& o, const char* key) {
  o["set"].erase(key);
}

// The table is built on the first call and the same vector is returned each time, which the
// broken-copy test relies on when it turns a row's address into an index.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // What the loader refuses, as the loader says it.
      {"syntax", "levels/1.json", "", nullptr, "levels/1.json", "", "syntax error",
       "{\"objects\": ["},
      {"unknown type", "levels/1.json", "rock",
       [](json& o) {
         // The json library reads a list of pairs that start with a string as an object, so this
         // appends one component whose type is "Boulder".
         o["components"].push_back({{"type", "Boulder"}});
       },
       "levels/1.json", "Arena/Rock", "unknown component \"Boulder\""},
      {"tag outside the tag list", "levels/1.json", "rock", [](json& o) { o["tag"] = "boulder"; },
       "levels/1.json", "Arena/Rock", "tag: \"boulder\" is not a declared tag"},
      {"bad reference", "levels/1.json", "blueBuilder",
       [](json& o) { o["set"][":AIManager.kale"] = "@nowhere"; }, "levels/1.json",
       "Arena/BlueBuilder/AIManager.kale", "no object has the id \"nowhere\""},
      // References an operation uses.
      {"empty reference", "levels/1.json", "blueBuilder",
       [](json& o) { o["set"][":AIManager.kale"] = nullptr; }, "levels/1.json",
       "Arena/BlueBuilder/AIManager.kale", "left empty"},
      {"reference only the green builder uses", "levels/1.json", "greenBuilder",
       [](json& o) { EraseSet(o, ":AIManager.spawnPointRanged"); }, "levels/1.json",
       "Arena/GreenBuilder/AIManager.spawnPointRanged", "left empty"},
      {"the player's builder needs no ranged pad", "levels/1.json", "blueBuilder",
       [](json& o) { EraseSet(o, ":AIManager.spawnPointRanged"); }, "levels/1.json", "", nullptr},
      {"placed soldier without its builder", "levels/1.json", "blueRanged",
       [](json& o) { EraseSet(o, ":CornermanManager.aIManager"); }, "levels/1.json",
       "Arena/BlueRanged/CornermanManager.aIManager", "left empty"},
      {"a stored record switched on runs", "levels/1.json", "record",
       [](json& o) { o["active"] = true; }, "levels/1.json", "Arena/SpareRecord/AIManager.kale",
       "left empty"},
      {"a template's own reference", "prefabs/ranged_blue.json", "r",
       [](json& o) { o["components"][1].erase("particle"); }, "prefabs/ranged_blue.json",
       "BlueRanged/Rocket.particle", "left empty"},
      // Tower lists and tower nodes.
      {"tower lists of unequal length", "levels/1.json", "blueBuilder",
       [](json& o) { o["set"][":AIManager.collectibleTowers"] = {"@blueSpot0"}; }, "levels/1.json",
       "Arena/BlueBuilder/AIManager.collectibleTowers",
       "holds 1 walk-to points but AIManager.collectibleTowersTransform holds 2"},
      {"a creation step that fails", "levels/1.json", "blueBuilder",
       [](json& o) { o["set"][":AIManager.collectibleTowersTransform"] = {"@blueTower0"}; },
       "levels/1.json", "Arena/BlueBuilder", "AIManager creation step fails: missing"},
      {"unmatched IDs", "levels/1.json", "blueSpot1", [](json& o) { o["components"][0]["ID"] = 5; },
       "levels/1.json", "Arena/BlueBuilder/AIManager.collectibleTowers[1]",
       "has ID 5 but its tower"},
      {"a repeated ID", "levels/1.json", "blueTower1", [](json& o) { o["set"][":Tower.ID"] = 0; },
       "levels/1.json", "Arena/BlueBuilder/AIManager.collectibleTowersTransform[1]",
       "repeats the ID 0"},
      {"towers and towerPos of unequal length", "levels/1.json", "blueTowerPos",
       [](json& o) {
         // Adds a third spot where the builder has two towers. The extra pair of braces makes
         // components an array holding one object, not an object itself.
         o["children"].push_back({{"name", "Spot2"}, {"components", {{{"type", "Tower"}}}}});
       },
       "levels/1.json", "Arena/BlueBuilder/AIManager.towerPos", "has 3 children but"},
      // Brick groups.
      {"too few brick groups", "levels/1.json", "blueBuilder",
       [](json& o) {
         // One short of a full load: the references run from G0 to G25, and 27 are needed.
         o["set"][":AIManager.collectedBricksBehind"] = Refs("@blueBuilder/Back/G", 26);
       },
       "levels/1.json", "Arena/BlueBuilder/AIManager.collectedBricksBehind",
       "holds 26 brick groups; a full load needs 27"},
      // Templates and referenced objects lacking what the code reads from them.
      {"soldier template without a soldier", "levels/1.json", "greenBuilder",
       [](json& o) { o["set"][":AIManager.meleeCreep"] = "prefabs/tower"; }, "levels/1.json",
       "Arena/GreenBuilder/AIManager.meleeCreep",
       "the template \"prefabs/tower\" has no CornermanManager"},
      {"rocket template without a weapon", "prefabs/ranged_blue.json", "r",
       [](json& o) { o["components"][1]["rocketPrefab"] = "prefabs/launch"; },
       "prefabs/ranged_blue.json", "BlueRanged/Rocket.rocketPrefab",
       "the template \"prefabs/launch\" has no Weapon"},
      {"HP tower without its spinner", "levels/1.json", "hpTower",
       [](json& o) { o["components"].erase(2); }, "levels/1.json",
       "Arena/Match/MyGameManager.HPTower", "has no RotateDiamond"},
      // Animation controllers and authored events.
      {"soldier controller without a bool", "animators/soldier.json", "",
       [](json& doc) { doc["bools"].erase("i"); }, "prefabs/soldier_blue.json",
       "BlueSoldier/Animator.controller", "has no bool \"i\" that CornermanManager sets"},
      {"builder controller without an icon trigger", "animators/builder.json", "",
       [](json& doc) { doc["triggers"].erase(doc["triggers"].size() - 1); }, "levels/1.json",
       "Arena/BlueBuilder/Animator.controller", "has no trigger \"b1\" that AIManager fires"},
      {"a chop that can start at home", "animators/builder.json", "",
       [](json& doc) {
         // Keeps "!walk" and drops only "!idle", so the message must name that one condition
         // alone. The next case drops both.
         doc["layers"][0]["transitions"][1]["when"] = {"chop", "!walk"};
       },
       "levels/1.json", "Arena/BlueBuilder/Animator.controller",
       "the transition from any state to \"chop\", whose clip strikes, does not require "
       "\"!idle\""},
      {"a chop that starts on the way", "animators/builder.json", "",
       [](json& doc) { doc["layers"][0]["transitions"][1]["when"] = {"chop"}; }, "levels/1.json",
       "Arena/GreenBuilder/Animator.controller", "does not require \"!walk\", \"!idle\""},
      {"label without its pulse", "scenes/1.json", "blueMelee",
       [](json& o) { o["components"][2]["controller"] = "animators/flash"; }, "scenes/1.json",
       "GameManager/GameManager.blueMeleeCreepText", "has no trigger \"scale\""},
      {"an event no component answers", "animators/soldier.json", "",
       [](json& doc) {
         // Only the operation's name changes; the event stays in the clip and now calls something
         // that no component offers.
         doc["layers"][0]["states"][2]["clip"]["events"][0]["operation"] = "Strike";
       },
       "prefabs/soldier_blue.json", "BlueSoldier/Animator.controller",
       "the event \"Strike\" of state \"attack\" reaches no component"},
      // Tags, teams and authored values.
      {"a soldier tag on a rock", "levels/1.json", "rock", [](json& o) { o["tag"] = "green"; },
       "levels/1.json", "Arena/Rock", "carries no CornermanManager"},
      {"a weapon of the wrong team", "prefabs/soldier_green.json", "w",
       [](json& o) { o["components"][0]["midMan"] = "Player"; }, "prefabs/soldier_green.json",
       "GreenSoldier/Weapon/Weapon.midMan", "is Player but its soldier is a Green soldier"},
      {"soldiers sent at their own base", "levels/1.json", "blueBuilder",
       [](json& o) { o["set"][":AIManager.enemyBase"] = "@blueBase"; }, "levels/1.json",
       "Arena/BlueBuilder/AIManager.enemyBase", "hurt only a base tagged \"greenDiamond\""},
      {"a builder that never starts", "levels/1.json", "blueBuilder",
       [](json& o) { o["set"][":AIManager.playState"] = "none"; }, "levels/1.json",
       "Arena/BlueBuilder/AIManager.playState", "is none, not \"GoToCollect\""},
      {"a castle brick on at the start", "prefabs/castle.json", "k",
       [](json& o) { o["children"][0]["children"][0]["active"] = true; }, "levels/1.json",
       "Arena/BlueCastle/Tower1/Brick", "switched on at the start"},
      {"the HP tower on at load", "levels/1.json", "hpTower", [](json& o) { o["active"] = true; },
       "levels/1.json", "Arena/Match/MyGameManager.HPTower", "switched on at load"},
      // Values outside what the game can play with.
      {"a base that starts with no life", "levels/1.json", "greenBase",
       [](json& o) { o["components"][1]["life"] = 0; }, "levels/1.json",
       "Arena/GreenBase/Nexus.life", "is 0, not above 0 up to 1000000"},
      {"a base too strong to fall", "levels/1.json", "greenBase",
       [](json& o) {
         // Both values are raised together, because life alone would exceed baseLife and break the
         // rule that the next case tests.
         o["components"][1]["life"] = 1e30;
         o["components"][1]["baseLife"] = 1e30;
       },
       "levels/1.json", "Arena/GreenBase/Nexus.life", "so the level cannot be won"},
      {"a base past its full life", "levels/1.json", "blueBase",
       [](json& o) { o["components"][1]["life"] = 90; }, "levels/1.json",
       "Arena/BlueBase/Nexus.life", "more than its full life Nexus.baseLife 60"},
      {"a tower without life", "levels/1.json", "blueTower0",
       [](json& o) { o["set"][":Tower.life"] = -2147483; }, "levels/1.json",
       "Arena/BlueTowers/Tower0/Tower.life", "is -2147483, not from 1 to 1000"},
      {"a box of no size", "levels/1.json", "rock",
       [](json& o) {
         // One zero axis is enough; the other two stay valid to show that each axis counts.
         o["components"][0]["size"] = {1, 0, 1};
       },
       "levels/1.json", "Arena/Rock/BoxCollider.size", "is (1, 0, 1), not above 0"},
      {"an object of no scale", "levels/1.json", "rock",
       [](json& o) {
         // A negative value on a single axis, so the rule is shown to refuse more than zero.
         o["scale"] = {1, -1, 1};
       },
       "levels/1.json", "Arena/Rock", "scale (1, -1, 1) is not above 0 on every axis"},
      {"a controller nested past the limit", "animators/flash.json", "", nullptr,
       "animators/flash.json", "", "nested deeper than 64 levels at line 1 column 65",
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]"},
      // Whole levels and scenes.
      {"a life bar that starts at another life", "levels/1.json", "greenBase",
       [](json& o) { o["components"][1]["life"] = 40; }, "levels/1.json", "Arena/Level.greenFill",
       "is 0.5 but the green base \"Arena/GreenBase\" starts at 40 of 60 (0.666667)"},
      {"a life bar set to its base's life", "levels/1.json", "arena",
       [](json& o) {
         // The bar and the life change together: 45 of 60 is 0.75, so the two agree and the level
         // must come out clean.
         o["components"][0]["playerFill"] = 0.75;
         // The search starts at the arena object, so the base has to lie beneath it.
         FindById(o, "blueBase")->at("components")[1]["life"] = 45;
       },
       "levels/1.json", "", nullptr},

      {"a level root without Level", "levels/1.json", "arena",
       [](json& o) { o.erase("components"); }, "levels/1.json", "Arena", "needs a Level"},
      {"an app scene without a tuning panel", "scenes/1.json", "panel",
       [](json& o) { o["components"].erase(1); }, "scenes/1.json", "",
       "neither the app scene nor its level holds a tester"},
  };
  return cases;
}

TEST(CheckContent, EachBrokenCopyIsReportedWhereTheFaultIs) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The row's index names the folder: it is unique in the table, while the case names hold
    // spaces and are meant for reading.
    ContentCopy copy(std::to_string(&c - Cases().data()));
    // Tested first because rows with a text have an empty edit, and calling an empty std::function
    // throws.
    if (c.text)
      copy.Write(c.file, c.text);
    else
      copy.Edit(c.file, c.id, c.edit);
    fs::path checked = copy.root() / c.checked;
    std::vector<Problem> problems = CheckFile(copy.root(), checked);
    // A row without a message is a counter-example: the edit is allowed, so a single reported
    // problem fails it.
    if (!c.what) {
      EXPECT_TRUE(problems.empty()) << Lines(problems);
      continue;
    }
    // With an object path the line must start with "file: path: ". With an empty path the prefix
    // ends after the file, so the fragment may then stand in a line about any object of that file.
    std::string head = checked.string() + ": " + (*c.where ? std::string(c.where) + ": " : "");
    // Prefix and fragment must be in the same line; the right message at the wrong object does not
    // count. Other problems caused by the same edit are accepted.
    bool found = std::any_of(problems.begin(), problems.end(), [&](const Problem& p) {
      std::string line = p.Line();
      return line.starts_with(head) && line.find(c.what) != std::string::npos;
    });
    EXPECT_TRUE(found) << "expected " << head << "..." << c.what << "\ngot:\n" << Lines(problems);
  }
}

TEST(CheckCommandLine, ExitsOneWithALinePerProblemAndZeroWhenClean) {
  std::ostringstream out, err;
  // The exit codes tested here are 0 for no problems, 1 for problems found and 2 for an option
  // that is not known.
  EXPECT_EQ(RunCommandLine({"--content", kClean.string()}, out, err), 0) << out.str();
  EXPECT_NE(out.str().find("no problems"), std::string::npos);

  ContentCopy copy("cli");
  copy.Edit("levels/1.json", "blueBuilder", [](json& o) { o["set"][":AIManager.kale"] = nullptr; });
  std::ostringstream brokenOut, brokenErr;
  EXPECT_EQ(RunCommandLine({"--content", copy.root().string()}, brokenOut, brokenErr), 1);
  // The whole line is compared, up to its line break, so this also fixes the format of the output
  // and not just a fragment of the message.
  std::string line = (copy.root() / "levels/1.json").string() +
                     ": Arena/BlueBuilder/AIManager.kale: left empty; every delivery builds this "
                     "castle\n";
  EXPECT_NE(brokenOut.str().find(line), std::string::npos) << brokenOut.str();
  // The app scene loads that level too, but the fault is the level's and is told once.
  EXPECT_EQ(brokenOut.str().find("scenes/1.json"), std::string::npos) << brokenOut.str();

  // A content folder in place of files is that whole tree.
  std::ostringstream treeOut, treeErr;
  EXPECT_EQ(RunCommandLine({kClean.string()}, treeOut, treeErr), 0) << treeOut.str();
  EXPECT_NE(treeOut.str().find("no problems"), std::string::npos) << treeOut.str();

  std::ostringstream badOut, badErr;
  EXPECT_EQ(RunCommandLine({"--frobnicate"}, badOut, badErr), 2);
  // The options are well formed here, so naming notes.txt as a file to check ends in 1, the code
  // for a problem, and not in 2.
  EXPECT_EQ(RunCommandLine({"--content", kClean.string(), (kClean / "notes.txt").string()}, badOut,
                           badErr),
            1);
}

// The game always loads the app scene and levels 1 to 5: a tree without one of them fails.
TEST(CheckCommandLine, ATreeWithoutTheAppSceneOrALevelFails) {
  for (const char* missing : {"scenes/1.json", "levels/3.json"}) {
    // The label stands in for the path, whose slash would turn the copy's name into a nested
    // folder.
    ContentCopy copy(std::string("tree-") + (missing[0] == 's' ? "scene" : "level"));
    fs::remove(copy.root() / missing);
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({copy.root().string()}, out, err), 1) << out.str();
    // The line must begin with the full path of the file that was removed, although there is no
    // such file to open.
    EXPECT_NE(out.str().find((copy.root() / missing).string() + ": missing: the game loads"),
              std::string::npos)
        << out.str();
  }
}

TEST(CheckCommandLine, HelpListsEveryOptionAndExitsZero) {
  // Both spellings must behave alike; each gets fresh streams, so the text of one cannot satisfy
  // the other.
  for (const char* help : {"--help", "-h"}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({help}, out, err), 0);
    for (const char* option : {"--content", "DIR", "FILES", "--help"})
      EXPECT_NE(out.str().find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace kale::check
