// Content files: references, prefabs with overrides, and bad files refused whole with one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/probes.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "tests/engine/test_components.h"
#include "vocabulary/enums.h"

namespace kale {
namespace {

// Drives the world's content library with JSON that the tests write to a temporary folder or pass
// in as text, then checks either the objects copied from the result or the text of the error.
// Wiring supplies fields of many kinds for the loader to fill, and the fixture gives the library a
// fresh root before a test body runs. A load yields only a template or an error; world.Copy turns
// the template into live objects. The library keeps prefabs and assets it has read until SetRoot
// is called, so the order of writing, loading and resetting matters in the caching tests.
class Wiring : public Component {
 public:
  int count = 0;
  float speed = 1;
  bool flag = false;
  std::string label;
  Vec3 offset;
  PlayState state = PlayState::none;
  // Written in JSON as "@id" or "@id/Child": an id, then child names walked down from that object.
  ObjectRef node;
  // Uses the same "@id" text as node but resolves to the Probe on that object, so an object
  // without a Probe is refused.
  Ref<test::Probe> probe;
  std::vector<ObjectRef> list;
  std::vector<int> numbers;
  Template prefab;
};
// These strings are the keys accepted in JSON and the names seen in probes and error messages. A
// member left out here cannot be set from content, as a key with no registered field is an error.
KALE_COMPONENT(Wiring)
    .field("count", &Wiring::count)
    .field("speed", &Wiring::speed)
    .field("flag", &Wiring::flag)
    .field("label", &Wiring::label)
    .field("offset", &Wiring::offset)
    .field("state", &Wiring::state)
    .field("node", &Wiring::node)
    .field("probe", &Wiring::probe)
    .field("list", &Wiring::list)
    .field("numbers", &Wiring::numbers)
    .field("prefab", &Wiring::prefab);

// A content folder of its own per test, with files written by the test.
class ContentTest : public ::testing::Test {
 protected:
  // The process id and the test name keep test processes running side by side out of each other's
  // folders.
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("kale-content-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown may have left files under the same name, and a stale prefab
    // would change what a test loads.
    std::filesystem::remove_all(root);
    // Parameterized test names contain a slash, so the root can be two levels deep;
    // create_directories makes the missing parents too.
    std::filesystem::create_directories(root / "prefabs");
    world.content().SetRoot(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // Takes a content name without ".json", as the JSON references do. The folder must already
  // exist, because ofstream creates none and a failed open would pass silently. The temporary
  // stream closes at the end of the statement, so the text is on disk before the next load.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root / (name + ".json")) << text;
  }
  // "level.json" is only the label that errors carry; the text comes from memory and no such file
  // is written.
  ContentLibrary::Result Load(const std::string& text) {
    return world.content().LoadText(text, "level.json");
  }
  std::filesystem::path root;
  World world;
};

// W refers to "@later" before the object with that id appears, so references must resolve
// regardless of the order in the text.
TEST_F(ContentTest, FieldsAndReferencesReachTheCopy) {
  Write("prefabs/soldier", R"({"objects": [{"name": "Soldier"}]})");
  auto r = Load(R"({"objects": [{"name": "Level", "children": [
      {"id": "w", "name": "W", "components": [{"type": "Wiring", "count": 3, "speed": 2.5,
        "flag": true, "label": "hi", "offset": [1, 2, 3], "state": "FillBase",
        "node": "@later/Child", "probe": "@later", "list": ["@w", null, "@later"],
        "numbers": [4, 5], "prefab": "prefabs/soldier"}]},
      {"id": "later", "name": "Later", "components": [{"type": "Probe", "label": "p"}],
       "children": [{"name": "Child"}]}]}]})");
  ASSERT_EQ(r.error, "");
  // The template itself is not in the world; references inside it have to lead to the objects of
  // this copy.
  ObjectRef level = world.Copy(r.value);
  Wiring* w = level->node().GetChild(0)->GetComponent<Wiring>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->count, 3);
  EXPECT_FLOAT_EQ(w->speed, 2.5f);
  EXPECT_TRUE(w->flag);
  EXPECT_EQ(w->label, "hi");
  EXPECT_EQ(w->offset, (Vec3{1, 2, 3}));
  EXPECT_EQ(w->state, PlayState::FillBase);
  EXPECT_EQ(w->node->name(), "Child");
  EXPECT_EQ(w->probe->label, "p");
  ASSERT_EQ(w->list.size(), 3u);
  // "@w" names the object that holds the list, and must give the live copy rather than the
  // template.
  EXPECT_EQ(w->list[0], w->gameObject().ref());
  // A null entry keeps its place as an empty reference, which is why the size above is 3 and not
  // 2.
  EXPECT_FALSE(w->list[1]);
  EXPECT_EQ(w->numbers, (std::vector<int>{4, 5}));
  ASSERT_TRUE(w->prefab);
  EXPECT_EQ(world.Copy(w->prefab)->name(), "Soldier");
  // Probes print the same values.
  EXPECT_EQ(Evaluate(world, "Wiring.state").text, "FillBase");
  EXPECT_EQ(Evaluate(world, "Wiring.list").text, "[W, none, Later]");
  EXPECT_EQ(Evaluate(world, "Wiring.offset").text, "(1, 2, 3)");
  EXPECT_EQ(Evaluate(world, "Wiring.probe.label").text, "p");
  // "#Later" finds the object by its name, not by its id "later". No position was written, so it
  // sits at zero.
  EXPECT_EQ(Evaluate(world, "#Later.position").text, "(0, 0, 0)");
}

TEST_F(ContentTest, PrefabInstancesTakeOverridesAndStayIndependent) {
  Write("prefabs/unit", R"({"objects": [{"id": "u", "name": "Unit", "tag": "blue",
      "components": [{"type": "Wiring", "count": 1, "node": "@u/Arm"}],
      "children": [{"name": "Arm", "components": [{"type": "Probe", "label": "arm"}]}]}]})");
  // In "set", the part before the colon is the path from the instance's root: ":Wiring.count" is
  // on the root, "Arm:Probe.label" on its child Arm. "objects" changes keys of the object itself,
  // such as active. Both instances carry the prefab's inner id "u" without a clash, while "a" and
  // "b" belong to the level.
  auto r = Load(R"({"objects": [{"name": "Level", "children": [
      {"prefab": "prefabs/unit", "id": "a", "name": "A", "position": [1, 0, 0]},
      {"prefab": "prefabs/unit", "id": "b", "name": "B", "tag": "green",
       "set": {":Wiring.count": 7, ":Wiring.probe": "@a/Arm", "Arm:Probe.label": "b arm"},
       "objects": {"Arm": {"active": false}}}]}]})");
  ASSERT_EQ(r.error, "");
  ObjectRef level = world.Copy(r.value);
  GameObject* a = level->node().GetChild(0);
  GameObject* b = level->node().GetChild(1);
  // Still the prefab's own value: the 7 set on B must not leak into the prefab or its other
  // instance.
  EXPECT_EQ(a->GetComponent<Wiring>()->count, 1);
  EXPECT_EQ(b->GetComponent<Wiring>()->count, 7);
  EXPECT_EQ(b->tag(), "green");
  EXPECT_EQ(a->tag(), "blue");
  // Each copy's internal reference points into its own copy.
  EXPECT_EQ(a->GetComponent<Wiring>()->node, a->node().GetChild(0)->ref());
  EXPECT_EQ(b->GetComponent<Wiring>()->node, b->node().GetChild(0)->ref());
  // An override may point outside its instance: B's probe is the Probe on A's Arm, not on its own.
  EXPECT_EQ(b->GetComponent<Wiring>()->probe->gameObject().ref(), a->node().GetChild(0)->ref());
  EXPECT_FALSE(b->node().GetChild(0)->activeSelf());
  EXPECT_EQ(b->node().GetChild(0)->GetComponent<test::Probe>()->label, "b arm");
  EXPECT_TRUE(ApproxEqual(a->node().position(), {1, 0, 0}));
}

// A scene file loaded again is read again: the same text gives the same objects without
// being parsed again, a changed text (an author's save) its new objects, a file gone an error,
// and a library pointed at its folder again forgets what it kept, prefabs included.
TEST_F(ContentTest, SceneFileLoadedAgainReadsWhatTheFileSaysNow) {
  Write("prefabs/unit", R"({"objects": [{"name": "Unit"}]})");
  const std::filesystem::path scene = root / "scene.json";
  // Opening the stream truncates the file, so each call replaces the whole scene, as saving it in
  // an editor would.
  auto write = [&](const std::string& name) {
    std::ofstream(scene) << R"({"objects": [{"name": ")" + name +
                                R"(", "children": [{"prefab": "prefabs/unit"}]}]})";
  };
  // Returns the error in place of the names, so a failed load shows its reason in the comparison.
  // The copy is destroyed so that repeated calls leave no objects behind.
  auto names = [&](const ContentLibrary::Result& r) {
    if (!r.value) return r.error;
    ObjectRef copy = world.Copy(r.value);
    std::string out = copy->name() + "/" + copy->node().GetChild(0)->name();
    world.Destroy(copy);
    return out;
  };
  write("Yard");
  ContentLibrary::Result first = world.content().LoadFile(scene);
  EXPECT_EQ(names(first), "Yard/Unit");
  ContentLibrary::Result again = world.content().LoadFile(scene);
  EXPECT_EQ(again.value, first.value) << "the same text is not parsed again";
  write("Field");
  EXPECT_EQ(names(world.content().LoadFile(scene)), "Field/Unit");
  // The scene text is unchanged, so the library has no cause to look at the prefab again: the disk
  // says Soldier while the load still gives Unit.
  Write("prefabs/unit", R"({"objects": [{"name": "Soldier"}]})");
  EXPECT_EQ(names(world.content().LoadFile(scene)), "Field/Unit") << "prefabs are kept";
  // Setting the same path again is enough to drop what was kept; the next load then reads Soldier.
  world.content().SetRoot(root);
  EXPECT_EQ(names(world.content().LoadFile(scene)), "Field/Soldier");
  std::filesystem::remove(scene);
  EXPECT_NE(world.content().LoadFile(scene).error.find("no such content file"), std::string::npos);
}

struct BadCase {
  // Becomes the end of the test's name, so it must be unique in the table and made only of
  // letters, digits and underscores.
  const char* name;
  const char* text;
  const char* error;  // a part of the one-line message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadCase's namespace.
// Without it a failure would print the struct in a generic form instead of the case's name.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class BadContentTest : public ContentTest, public ::testing::WithParamInterface<BadCase> {};

// Both prefabs are written for every case, though only the cases that name them read them. "Whole"
// means that one bad field leaves no value at all, not a level with a part missing.
TEST_P(BadContentTest, IsRefusedWholeWithFileObjectPathAndField) {
  Write("prefabs/loop",
        R"({"objects": [{"name": "Loop", "children": [{"prefab": "prefabs/loop"}]}]})");
  Write("prefabs/unit", R"({"objects": [{"name": "Unit", "children": [{"name": "Arm"}]}]})");
  auto r = Load(GetParam().text);
  EXPECT_FALSE(r.value);
  EXPECT_NE(r.error.find("level.json"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
  // Holds for syntax errors too, where the source text itself spans two lines.
  EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
}

// Misspellings such as "cuont" and "postion" are deliberate. The large integers are picked to look
// harmless if wrapped: 18446744073709551615 would become -1 as int64, 4294967297 would become 1 as
// a 32-bit int, and 4294967296 would become 0. The least int, -2147483648, is refused although it
// fits. 1e39 fits a double but not a float, while 1e400 fits neither and so fails in the parser,
// at column 19 of the second line, where the number begins.
INSTANTIATE_TEST_SUITE_P(
    Files, BadContentTest,
    ::testing::Values(
        BadCase{"Syntax", "{\"objects\": [\n  {\"name\": \"A\",,}]}", "syntax error at line 2"},
        BadCase{"NotObjects", R"({"things": []})", "expected {\"objects\": [...]}"},
        BadCase{
            "UnknownComponent",
            R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
            "A/B: unknown component \"Nope\""},
        BadCase{"UnknownField",
                R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "cuont": 1}]}]})",
                "A: Wiring has no field \"cuont\""},
        BadCase{
            "WrongType",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "count": "three"}]}]})",
            "A/Wiring.count: expected an integer"},
        BadCase{
            "UnknownEnumValue",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "state": "Colect"}]}]})",
            "A/Wiring.state: unknown PlayState value \"Colect\""},
        BadCase{
            "DanglingReference",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "node": "@ghost"}]}]})",
            "no object has the id \"ghost\""},
        BadCase{
            "ReferenceWithoutTheComponent",
            R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Wiring", "probe": "@a"}]}]})",
            "\"@a\" has no Probe"},
        BadCase{"UndeclaredTag", R"({"objects": [{"name": "A", "tag": "Blue"}]})",
                "A: tag: \"Blue\" is not a declared tag"},
        BadCase{"UnknownKey", R"({"objects": [{"name": "A", "postion": [0, 0, 0]}]})",
                "A: unknown key \"postion\""},
        BadCase{"DuplicateId",
                R"({"objects": [{"id": "x", "name": "A"}, {"id": "x", "name": "B"}]})",
                "\"x\" is used twice"},
        BadCase{"MissingPrefab", R"({"objects": [{"prefab": "prefabs/none"}]})",
                "no such content file"},
        BadCase{"PrefabCycle", R"({"objects": [{"prefab": "prefabs/loop"}]})", "includes itself"},
        // Integers are compared in their own range, never wrapped through int64 or int.
        BadCase{
            "UnsignedBeyondInt",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "count": 18446744073709551615}]}]})",
            "A/Wiring.count: integer out of range"},
        BadCase{
            "LeastInt",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "count": -2147483648}]}]})",
            "A/Wiring.count: integer out of range"},
        BadCase{
            "ListOfIntegers",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "numbers": [1, 4294967297]}]}]})",
            "A/Wiring.numbers: [1]: integer out of range"},
        BadCase{
            "EnumByHugeNumber",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "state": 4294967296}]}]})",
            "A/Wiring.state: expected a PlayState name"},
        BadCase{
            "FloatBeyondFloat",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "speed": 1e39}]}]})",
            "A/Wiring.speed: number out of range for a float"},
        BadCase{
            "VectorBeyondFloat",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "offset": [0, -1e39, 0]}]}]})",
            "A/Wiring.offset: number out of range for a float"},
        BadCase{"PlacementBeyondFloat", R"({"objects": [{"name": "A", "scale": [1, 1e300, 1]}]})",
                "A: scale: number out of range for a float"},
        BadCase{"NumberBeyondDouble",
                "{\"objects\": [{\"name\": \"A\",\n  \"position\": [0, 1e400, 0]}]}",
                "syntax error at line 2 column 19: number overflow parsing '1e400'"},
        // Overrides of a prefab's objects name the object and say what was expected.
        BadCase{"ObjectOverrideNotAnObject",
                R"({"objects": [{"prefab": "prefabs/unit", "objects": {"Arm": 5}}]})",
                "Unit/Arm: objects: expected {"},
        BadCase{
            "ContentNameOutsideTheFolder",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "prefab": "../etc/passwd"}]}]})",
            "is not a content name"}),
    [](const auto& info) { return std::string(info.param.name); });

// Openings and closings are repeated separately, so equal counts give balanced text. A count of
// zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

// Deeper than the stack can follow: refused from the text, before anything recursive reads it.
TEST_F(ContentTest, DeepNestingIsRefusedWithItsLineAndColumn) {
  // Each child opens an object and an array, so this makes 40000 levels of brackets plus the outer
  // two.
  const int deep = 20000;
  std::string children = R"({"objects": [)" + Repeat(R"({"name": "A", "children": [)", deep) +
                         Repeat("]}", deep) + "]}";
  // The same depth problem inside a single field's value, where no object hierarchy is involved; a
  // limit on children alone would miss it.
  std::string value =
      R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "numbers": )" +
      Repeat("[", 100000) + Repeat("]", 100000) + "}]}]}";
  for (const std::string* text : {&children, &value}) {
    auto r = Load(*text);
    EXPECT_FALSE(r.value);
    EXPECT_NE(r.error.find("level.json: nested deeper than 64 levels at line 1 column"),
              std::string::npos)
        << r.error.substr(0, 200);
  }
  // Animation controllers and other assets are read the same way.
  std::filesystem::create_directories(root / "animators");
  Write("animators/deep", Repeat("[", 100000) + Repeat("]", 100000));
  std::string error;
  // The callback ignores the document and would always succeed, so a null asset can only mean that
  // the text was refused before it was called.
  auto asset = world.content().LoadAsset<int>("animators/deep", error, [](const nlohmann::json&) {
    return std::make_shared<const int>(1);
  });
  EXPECT_FALSE(asset);
  EXPECT_NE(error.find("nested deeper than 64 levels"), std::string::npos) << error;

  // Within the limit, a deep hierarchy loads.
  auto ok = Load(R"({"objects": [)" + Repeat(R"({"name": "A", "children": [)", 30) +
                 Repeat("]}", 30) + "]}");
  // 30 children at two levels each, plus the outer object and array, make 62 levels, just under
  // the limit of 64.
  EXPECT_EQ(ok.error, "");
}

// An asset is read once, per type and name: asked again it is the same one; a failed read is
// tried again; another asset type of the same name is its own; a new root reads afresh.
TEST_F(ContentTest, AssetsAreReadOncePerTypeAndNameUntilTheRootChanges) {
  std::string error;
  // Shared by both callbacks, so it counts how often a document really reached one, whatever the
  // type.
  int parses = 0;
  auto number = [&](const nlohmann::json& doc) {
    ++parses;
    return std::make_shared<const int>(doc.at("n").get<int>());
  };
  auto text = [&](const nlohmann::json& doc) {
    ++parses;
    return std::make_shared<const std::string>(std::to_string(doc.at("n").get<int>()));
  };
  auto& content = world.content();
  // With no file the callback is not run, and the failure must not be remembered, or the load
  // after the write would fail too.
  EXPECT_FALSE(content.LoadAsset<int>("counted", error, number)) << "no file yet";
  Write("counted", R"({"n": 1})");
  auto first = content.LoadAsset<int>("counted", error, number);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(*first, 1);
  Write("counted", R"({"n": 2})");
  // The file now says 2, yet the same pointer with the value 1 comes back.
  EXPECT_EQ(content.LoadAsset<int>("counted", error, number), first);
  auto asText = content.LoadAsset<std::string>("counted", error, text);
  ASSERT_TRUE(asText) << error;
  // The string asset has not been read before, so it sees the file as it is now: 2, beside the int
  // asset that still holds 1.
  EXPECT_EQ(*asText, "2");
  // One parse for the first int and one for the string; the failed read and the repeated request
  // add none.
  EXPECT_EQ(parses, 2);
  std::filesystem::path other = root / "other";
  std::filesystem::create_directories(other);
  std::ofstream(other / "counted.json") << R"({"n": 3})";
  // The new folder has its own "counted", so a result of 1 here would mean that the old asset
  // outlived its root.
  content.SetRoot(other);
  auto again = content.LoadAsset<int>("counted", error, number);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(*again, 3);
}

// Prefabs that instance prefabs: what one load makes is bounded however the files multiply.
TEST_F(ContentTest, PrefabExpansionIsBounded) {
  // Seven files, each holding ten of the next: ten million objects if nothing stopped them.
  for (int i = 1; i <= 7; ++i) {
    // Stays empty for the seventh file, which ends the expansion. Copies grow tenfold a file, from
    // one p1 to a million p7, and the running total goes from 11111 objects at p5 to 111111 at p6,
    // past the limit of 20000. Seven files deep is within the limit of 16, so it is the object
    // count that stops this load.
    std::string children;
    for (int k = 0; k < 10 && i < 7; ++k)
      children +=
          std::string(k ? ", " : "") + R"({"prefab": "prefabs/p)" + std::to_string(i + 1) + "\"}";
    Write("prefabs/p" + std::to_string(i),
          R"({"objects": [{"name": "P", "children": [)" + children + "]}]}");
  }
  auto bomb = Load(R"({"objects": [{"prefab": "prefabs/p1"}]})");
  EXPECT_FALSE(bomb.value);
  EXPECT_NE(bomb.error.find("makes more than 20000 objects"), std::string::npos) << bomb.error;

  // A chain of files, each a child of the one before: the hierarchy grows one level a file.
  for (int i = 1; i <= 40; ++i)
    Write("prefabs/c" + std::to_string(i),
          R"({"objects": [{"name": "C", "children": [)" +
              (i < 40 ? R"({"prefab": "prefabs/c)" + std::to_string(i + 1) + "\"}" : "") + "]}]}");
  auto chain = Load(R"({"objects": [{"prefab": "prefabs/c1"}]})");
  EXPECT_FALSE(chain.value);
  // The fragment is kept short because this chain grows in both hierarchy and file depth; it also
  // matches the message about files nested too deep.
  EXPECT_NE(chain.error.find("nest more than"), std::string::npos) << chain.error;

  // A chain of files each of which is only the next one: no deeper, but files inside files.
  for (int i = 1; i <= 40; ++i)
    Write("prefabs/r" + std::to_string(i),
          i < 40 ? R"({"objects": [{"prefab": "prefabs/r)" + std::to_string(i + 1) + "\"}]}"
                 : R"({"objects": [{"name": "R"}]})");
  // r40 is a plain object, so the chain does end and is not a cycle. It is refused for its depth
  // alone: 40 files against 16.
  auto roots = Load(R"({"objects": [{"prefab": "prefabs/r1"}]})");
  EXPECT_FALSE(roots.value);
  EXPECT_NE(roots.error.find("prefabs nest more than 16 files deep"), std::string::npos)
      << roots.error;
}

// Goes through the world's own loading rather than LoadText: a bad level must come back as false
// with its reason in the log.
TEST_F(ContentTest, ABadLevelNeverCrashesTheLoadItIsPartOf) {
  std::filesystem::create_directories(root / "levels");
  // 1.5 is a valid number but not an integer, and must be refused rather than rounded.
  Write("levels/1",
        R"({"objects": [{"name": "Broken", "components": [{"type": "Wiring", "count": 1.5}]}]})");
  // Must exist before the load, so that it is listening when the error is logged.
  LogCapture log;
  EXPECT_FALSE(world.LoadResource("1"));
  // False alone could also mean that the level was not found; the message proves that it was read
  // and refused for this field.
  EXPECT_TRUE(log.Contains("Broken/Wiring.count: expected an integer"));
}

}  // namespace
}  // namespace kale
