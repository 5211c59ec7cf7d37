// Content files: references, prefabs with overrides, and bad files refused whole with one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/probes.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/enums.h"
#include "tests/engine/test_components.h"

namespace kale {
namespace {

class Wiring : public Component {
 public:
  int count = 0;
  float speed = 1;
  bool flag = false;
  std::string label;
  Vec3 offset;
  PlayState state = PlayState::none;
  ObjectRef node;
  Ref<test::Probe> probe;
  std::vector<ObjectRef> list;
  std::vector<int> numbers;
  Template prefab;
};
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
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("kale-content-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "prefabs");
    world.content().SetRoot(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root / (name + ".json")) << text;
  }
  ContentLibrary::Result Load(const std::string& text) {
    return world.content().LoadText(text, "level.json");
  }
  std::filesystem::path root;
  World world;
};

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
  EXPECT_EQ(w->list[0], w->gameObject().ref());
  EXPECT_FALSE(w->list[1]);
  EXPECT_EQ(w->numbers, (std::vector<int>{4, 5}));
  ASSERT_TRUE(w->prefab);
  EXPECT_EQ(world.Copy(w->prefab)->name(), "Soldier");
  // Probes print the same values.
  EXPECT_EQ(Evaluate(world, "Wiring.state").text, "FillBase");
  EXPECT_EQ(Evaluate(world, "Wiring.list").text, "[W, none, Later]");
  EXPECT_EQ(Evaluate(world, "Wiring.offset").text, "(1, 2, 3)");
  EXPECT_EQ(Evaluate(world, "Wiring.probe.label").text, "p");
  EXPECT_EQ(Evaluate(world, "#Later.position").text, "(0, 0, 0)");
}

TEST_F(ContentTest, PrefabInstancesTakeOverridesAndStayIndependent) {
  Write("prefabs/unit", R"({"objects": [{"id": "u", "name": "Unit", "tag": "blue",
      "components": [{"type": "Wiring", "count": 1, "node": "@u/Arm"}],
      "children": [{"name": "Arm", "components": [{"type": "Probe", "label": "arm"}]}]}]})");
  auto r = Load(R"({"objects": [{"name": "Level", "children": [
      {"prefab": "prefabs/unit", "id": "a", "name": "A", "position": [1, 0, 0]},
      {"prefab": "prefabs/unit", "id": "b", "name": "B", "tag": "green",
       "set": {":Wiring.count": 7, ":Wiring.probe": "@a/Arm", "Arm:Probe.label": "b arm"},
       "objects": {"Arm": {"active": false}}}]}]})");
  ASSERT_EQ(r.error, "");
  ObjectRef level = world.Copy(r.value);
  GameObject* a = level->node().GetChild(0);
  GameObject* b = level->node().GetChild(1);
  EXPECT_EQ(a->GetComponent<Wiring>()->count, 1);
  EXPECT_EQ(b->GetComponent<Wiring>()->count, 7);
  EXPECT_EQ(b->tag(), "green");
  EXPECT_EQ(a->tag(), "blue");
  // Each copy's internal reference points into its own copy.
  EXPECT_EQ(a->GetComponent<Wiring>()->node, a->node().GetChild(0)->ref());
  EXPECT_EQ(b->GetComponent<Wiring>()->node, b->node().GetChild(0)->ref());
  EXPECT_EQ(b->GetComponent<Wiring>()->probe->gameObject().ref(), a->node().GetChild(0)->ref());
  EXPECT_FALSE(b->node().GetChild(0)->activeSelf());
  EXPECT_EQ(b->node().GetChild(0)->GetComponent<test::Probe>()->label, "b arm");
  EXPECT_TRUE(ApproxEqual(a->node().position(), {1, 0, 0}));
}

struct BadCase {
  const char* name;
  const char* text;
  const char* error;  // a part of the one-line message
};

class BadContentTest : public ContentTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadContentTest, IsRefusedWholeWithFileObjectPathAndField) {
  Write("prefabs/loop",
        R"({"objects": [{"name": "Loop", "children": [{"prefab": "prefabs/loop"}]}]})");
  auto r = Load(GetParam().text);
  EXPECT_FALSE(r.value);
  EXPECT_NE(r.error.find("level.json"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
  EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
}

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
        BadCase{
            "ContentNameOutsideTheFolder",
            R"({"objects": [{"name": "A", "components": [{"type": "Wiring", "prefab": "../etc/passwd"}]}]})",
            "is not a content name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentTest, ABadLevelNeverCrashesTheLoadItIsPartOf) {
  std::filesystem::create_directories(root / "levels");
  Write("levels/1",
        R"({"objects": [{"name": "Broken", "components": [{"type": "Wiring", "count": 1.5}]}]})");
  LogCapture log;
  EXPECT_FALSE(world.LoadResource("1"));
  EXPECT_TRUE(log.Contains("Broken/Wiring.count: expected an integer"));
}

}  // namespace
}  // namespace kale
