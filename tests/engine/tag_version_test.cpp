// The tag version: it changes whenever the answer of FindWithTag may change, so an answer kept
// while it stays the same is still right.
#include <gtest/gtest.h>

#include <functional>

#include "engine/tags.h"
#include "engine/world.h"

namespace kale {
namespace {

// The steps run in order on one world and build on each other, so moving or dropping one changes
// what the later ones should give. The version watched is that of tv-red, which is why giving
// another object tv-blue must leave it alone.
TEST(TagVersion, ChangesWithEveryChangeOfTheTaggedActiveObjectsAndOnlyThen) {
  DeclareTags({"tv-red", "tv-blue"});
  World world;
  GameObject& parent = world.CreateObject("parent");
  GameObject& a = world.CreateObject("a", &parent);
  GameObject& other = world.CreateObject("other");
  GameObject& off = world.CreateObject("off");
  // Switched off before the table runs, so that moving a tagged object under it is by itself a
  // change of activity.
  off.SetActive(false);
  // This only makes a template. Its two tagged objects enter the world in the step that copies it.
  auto loaded = world.content().LoadText(
      R"({"objects": [{"name": "copy", "tag": "tv-red", "children": [{"name": "inner", "tag": "tv-red"}]}]})",
      "copy.json");
  ASSERT_TRUE(loaded.value) << loaded.error;
  // Filled by the copy step and used by the destroy step, so it has to outlive both lambdas.
  ObjectRef copy;

  struct Step {
    const char* what;
    std::function<void()> act;
    bool changes;
  };
  std::vector<Step> steps{
      {"an object takes the tag", [&] { a.SetTag("tv-red"); }, true},
      {"it takes the same tag again", [&] { a.SetTag("tv-red"); }, false},
      {"an untagged object is made", [&] { world.CreateObject("b"); }, false},
      {"another object takes another tag", [&] { other.SetTag("tv-blue"); }, false},
      {"an undeclared tag is refused", [&] { a.SetTag("no-such-tag"); }, false},
      {"its parent goes off", [&] { parent.SetActive(false); }, true},
      {"it goes off under the inactive parent", [&] { a.SetActive(false); }, false},
      {"it comes on under the inactive parent", [&] { a.SetActive(true); }, false},
      {"the parent comes back on", [&] { parent.SetActive(true); }, true},
      {"it moves under an inactive object", [&] { a.node().SetParent(&off); }, true},
      {"it moves back", [&] { a.node().SetParent(&parent); }, true},
      {"a tagged copy is made", [&] { copy = world.Copy(loaded.value); }, true},
      {"a destroy is asked", [&] { world.Destroy(copy); }, false},
      {"the frame ends and the copy goes", [&] { world.Tick(0.02); }, true},
      {"a frame passes", [&] { world.Tick(0.02); }, false},
      {"it gives the tag up", [&] { a.SetTag("Untagged"); }, true},
  };
  for (const Step& step : steps) {
    uint64_t before = world.tagVersion("tv-red");
    // Taken before the step, as the answer a caller might have kept.
    std::vector<ObjectRef> found = world.FindWithTag("tv-red");
    step.act();
    bool changed = world.tagVersion("tv-red") != before;
    EXPECT_EQ(changed, step.changes) << step.what;
    if (!changed) {
      // An unchanged version promises the same list. After the destroy is asked, a, the copy and
      // its inner child are still found; the next frame's end leaves only a and must change the
      // version.
      EXPECT_EQ(world.FindWithTag("tv-red"), found) << step.what;
    }
  }
  EXPECT_EQ(world.tagVersion("no-such-tag"), 0u);
}

}  // namespace
}  // namespace kale
