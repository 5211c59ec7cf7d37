// The registry as the one schema: what a field holds (its kind, whether it is empty, what it
// names), properties that keep their component's rule whoever writes them, and the scene
// object's own properties that the loader and the probes share.
#include <gtest/gtest.h>

#include "engine/physics/rigid_body.h"
#include "engine/probes.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "tests/engine/test_components.h"

namespace kale {
namespace {

// One field of every kind.
class Holder : public Component {
 public:
  int count = 0;
  ObjectRef object;
  Ref<test::Probe> probe;
  Template prefab;
  std::vector<ObjectRef> list;
};

KALE_COMPONENT(Holder)
    .field("count", &Holder::count)
    .field("object", &Holder::object)
    .field("probe", &Holder::probe)
    .field("prefab", &Holder::prefab)
    .field("list", &Holder::list);

Template Load(World& world, const std::string& text) {
  auto r = world.content().LoadText(text, "test.json");
  EXPECT_EQ(r.error, "");
  return r.value;
}

struct KindCase {
  const char* field;
  ValueKind kind;
  ValueKind element;
  size_t targetsWhenSet;
};

void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.field;
}

class FieldKinds : public ::testing::TestWithParam<KindCase> {};

// Whether a field is set is read from its value, not its text: an object named "none" is set.
TEST_P(FieldKinds, AFieldKnowsItsKindAndWhetherItIsLeftEmpty) {
  const KindCase& c = GetParam();
  World world;
  ObjectRef empty =
      world.Copy(Load(world, R"({"objects": [{"components": [{"type": "Holder"}]}]})"));
  ObjectRef set = world.Copy(Load(world, R"({"objects": [{"name": "none", "components": [
      {"type": "Holder", "count": 3, "object": "@self", "probe": "@self", "prefab": "@self",
       "list": ["@self", null, "@self"]},
      {"type": "Probe"}], "id": "self"}]})"));
  const TypeInfo& type = *Registry::Get().Of<Holder>();
  const FieldInfo* f = type.FindField(c.field);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind(), c.kind);
  EXPECT_EQ(f->elementKind(), c.element);
  EXPECT_EQ(f->IsReference(), c.element != ValueKind::Plain);
  const Component& before = *empty->GetComponent<Holder>();
  const Component& after = *set->GetComponent<Holder>();
  EXPECT_EQ(f->IsEmpty(before), c.kind != ValueKind::Plain);
  EXPECT_FALSE(f->IsEmpty(after));
  EXPECT_EQ(f->Targets(after).size(), c.targetsWhenSet);
  EXPECT_EQ(bool(f->TemplateOf(after)), c.kind == ValueKind::Template);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, FieldKinds,
    ::testing::Values(KindCase{"count", ValueKind::Plain, ValueKind::Plain, 0},
                      KindCase{"object", ValueKind::Object, ValueKind::Object, 1},
                      KindCase{"probe", ValueKind::Component, ValueKind::Component, 1},
                      KindCase{"prefab", ValueKind::Template, ValueKind::Template, 0},
                      KindCase{"list", ValueKind::List, ValueKind::Object, 2}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.field); });

// Switching a body kinematic stops it; content, `set` and copies go through that rule, so a
// body switched kinematic and back never keeps the speed it had.
TEST(RegistryProperties, AKinematicSwitchStopsTheBodyWhoeverWritesIt) {
  World world;
  world.Copy(Load(world, R"({"objects": [{"name": "Body", "components": [
      {"type": "RigidBody", "useGravity": false, "velocity": [1, 2, 3]}]}]})"));
  ASSERT_EQ(Evaluate(world, "#Body/RigidBody.velocity").text, "(1, 2, 3)");
  ASSERT_TRUE(Assign(world, "#Body/RigidBody.isKinematic", "true").ok);
  EXPECT_EQ(Evaluate(world, "#Body/RigidBody.isKinematic").text, "true");
  ASSERT_TRUE(Assign(world, "#Body/RigidBody.isKinematic", "false").ok);
  EXPECT_EQ(Evaluate(world, "#Body/RigidBody.velocity").text, "(0, 0, 0)");

  // A kinematic body takes no velocity, from `set` or from its file.
  ASSERT_TRUE(Assign(world, "#Body/RigidBody.isKinematic", "true").ok);
  ASSERT_TRUE(Assign(world, "#Body/RigidBody.velocity", "4,5,6").ok);
  ASSERT_TRUE(Assign(world, "#Body/RigidBody.isKinematic", "false").ok);
  EXPECT_EQ(Evaluate(world, "#Body/RigidBody.velocity").text, "(0, 0, 0)");

  const FieldInfo* kinematic = Registry::Get().Of<RigidBody>()->FindField("isKinematic");
  ASSERT_NE(kinematic, nullptr);
  EXPECT_TRUE(kinematic->IsProperty());
}

// The loader reads the authored placement, and the probes read and set it, through one table.
TEST(RegistryObjectProperties, TheLoaderAndTheProbesShareOneTable) {
  World world;
  world.Copy(Load(world, R"({"objects": [{"name": "Parent", "position": [10, 0, 0],
      "children": [{"name": "Child", "position": [1, 2, 3], "scale": [2, 2, 2],
                    "active": false}]}]})"));
  EXPECT_EQ(Evaluate(world, "#Child.localPosition").text, "(1, 2, 3)");
  EXPECT_EQ(Evaluate(world, "#Child.position").text, "(11, 2, 3)");
  EXPECT_EQ(Evaluate(world, "#Child.localScale").text, "(2, 2, 2)");
  EXPECT_EQ(Evaluate(world, "#Child.activeSelf").text, "false");
  EXPECT_EQ(Evaluate(world, "#Parent.childCount").text, "1");

  EXPECT_TRUE(Assign(world, "#Child.localScale", "3,3,3").ok);
  EXPECT_EQ(Evaluate(world, "#Child.localScale").text, "(3, 3, 3)");
  EXPECT_TRUE(Assign(world, "#Child.localRotation", "0,180,0").ok);
  EXPECT_EQ(Evaluate(world, "#Child.position").text, "(11, 2, 3)");
  EXPECT_FALSE(Assign(world, "#Child.childCount", "3").ok);
  EXPECT_FALSE(Assign(world, "#Child.position", "1,2").ok);
  EXPECT_FALSE(Evaluate(world, "#Child.colour").ok);

  // Every authored key of an object is a property of the table, and each reads back.
  for (const ObjectProperty& p : ObjectProperties()) {
    ASSERT_TRUE(p.print) << p.name;
    if (!p.contentKey.empty()) {
      EXPECT_TRUE(p.read) << p.name;
    }
  }
}

}  // namespace
}  // namespace kale
