// The tag version: it changes whenever the answer of FindWithTag may change, so an answer kept
// while it stays the same is still right.
#include <gtest/gtest.h>

#include <functional>

#include "engine/object.h"
#include "engine/tags.h"
#include "engine/world.h"

namespace kale {
namespace {

// Checks the per-tag version number that lets a caller keep a tag search's answer, and then the
// answers themselves. The first test walks one world through a list of steps and compares the
// version around each. PlayGreenSteps walks another world and compares each answer with a plain
// scan of all objects, once with the earlier answer held and once with it dropped. The steps build
// on the state left by those before them, so adding or moving one can change what later ones
// should give.
TEST(TagVersion, ChangesWithEveryChangeOfTheTaggedActiveObjectsAndOnlyThen) {
  DeclareTags({"tv-red", "tv-blue"});
  World world;
  GameObject& parent = world.CreateObject("parent");
  GameObject& a = world.CreateObject("a", &parent);
  GameObject& other = world.CreateObject("other");
  GameObject& off = world.CreateObject("off");
  off.SetActive(false);
  auto loaded = world.content().LoadText(
      R"({"objects": [{"name": "copy", "tag": "tv-red", "children": [{"name": "inner", "tag": "tv-red"}]}]})",
      "copy.json");
  ASSERT_TRUE(loaded.value) << loaded.error;
  // Declared outside the steps because one step fills it and a later one destroys it; the steps
  // capture by reference.
  ObjectRef copy;

  struct Step {
    const char* what;
    std::function<void()> act;
    bool changes;
  };
  // Switching the object off and on under its inactive parent changes no answer, but it must end
  // switched on, or the parent's return would not bring it back. A destroy counts only when the
  // frame ends, so the asking step expects no change and the tick after it does.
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
    // Both the version and the answer are taken before the step, as the step may change either.
    uint64_t before = world.tagVersion("tv-red");
    std::vector<ObjectRef> found = world.FindWithTag("tv-red");
    step.act();
    bool changed = world.tagVersion("tv-red") != before;
    EXPECT_EQ(changed, step.changes) << step.what;
    if (!changed) {
      EXPECT_EQ(world.FindWithTag("tv-red"), found) << step.what;
    }
  }
  // The refused SetTag above must not have started a version for the undeclared tag.
  EXPECT_EQ(world.tagVersion("no-such-tag"), 0u);
}

// After each change, the answer is what a look at every object gives (in creation order), and an
// answer kept from before the change is as it was: copies made after an answer only add to it,
// while a change to an older object, or to a copy after a later answer, is seen too.
void PlayGreenSteps(bool holdAnswers) {
  DeclareTags({"tv-green"});
  World world;
  auto loaded = world.content().LoadText(
      R"({"objects": [{"name": "copy", "tag": "tv-green", "children": [{"name": "inner", "tag": "tv-green"}, {"name": "plain"}]}]})",
      "green.json");
  // A failed ASSERT returns from this helper alone, which is why it has to return void.
  ASSERT_TRUE(loaded.value) << loaded.error;
  GameObject& first = world.CreateObject("first");
  first.SetTag("tv-green");
  std::vector<ObjectRef> copies;
  // Copies are only appended, never erased, even once destroyed, so the numbers used in the steps
  // stay valid.
  auto copy = [&] { copies.push_back(world.Copy(loaded.value)); };
  auto nth = [&](size_t i) -> GameObject& { return *copies.at(i).TryGet(); };
  // The slow reference answer: it walks all objects in creation order and leaves out those whose
  // reference no longer resolves.
  auto look = [&] {
    std::vector<ObjectRef> all;
    for (const auto& o : world.objects())
      if (o->tag() == "tv-green" && o->activeInHierarchy() && o->ref().TryGet())
        all.push_back(o->ref());
    return all;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  // Copy numbers by step: the first makes 0, the second 1 and 2, then come 3, 4, 5, 6, 7 and 8,
  // the copy of a live copy is 9, and the last is 10. Each loaded copy adds two tagged objects,
  // itself and "inner"; "plain" must stay out.
  std::vector<Step> steps{
      {"a copy is made", copy},
      {"two more copies", [&] { copy(), copy(); }},
      {"an older copy goes off", [&] { nth(0).SetActive(false); }},
      {"a copy is made after it", copy},
      {"the older copy comes back on", [&] { nth(0).SetActive(true); }},
      {"the newest copy gives its tag up", [&] { nth(3).SetTag("Untagged"); }},
      {"a copy is made and at once goes off", [&] { copy(), nth(4).SetActive(false); }},
      {"a copy's child goes off", [&] { nth(2).node().children().at(0)->SetActive(false); }},
      {"a copy is made and an older one destroyed",
       [&] {
         copy();
         world.Destroy(copies.at(1));
         world.Tick(0.02);
       }},
      {"the first object gives its tag up and a copy is made",
       [&] {
         first.SetTag("Untagged");
         copy();
       }},
      {"the first object takes the tag back and copies follow",
       [&] {
         // This object is older than every copy, so it must return to the front of the answer and
         // not be added at the end.
         first.SetTag("tv-green");
         copy(), copy();
       }},
      {"a live copy is copied", [&] { copies.push_back(world.Copy(Template(copies.at(2)))); }},
      {"the oldest, a middle and the newest copy are destroyed in one frame",
       [&] {
         // The last index is 9 here, the copy made from copy 2 in the step before.
         for (size_t i : {size_t(0), size_t(5), copies.size() - 1})
           world.Destroy(copies.at(i));
         world.Tick(0.02);
       }},
      {"a copy is made after the destroys", copy},
  };
  for (const Step& step : steps) {
    TagList kept = world.FindWithTag("tv-green");
    // A separate vector of the references, so a change to the kept list's contents would show in
    // the comparison.
    std::vector<ObjectRef> was = kept;
    // Drops the earlier answer before the step, so the same changes also run with no list held
    // from outside.
    if (!holdAnswers) kept = TagList();
    step.act();
    EXPECT_EQ(world.FindWithTag("tv-green"), look()) << step.what;
    if (holdAnswers) {
      EXPECT_EQ(kept, was) << step.what << ": a kept answer stays as it was";
    }
    // Nothing has changed since the last question, so a repeated answer must match the scan as
    // well.
    EXPECT_EQ(world.FindWithTag("tv-green"), look()) << step.what << ", asked again";
  }
}

TEST(TagVersion, EachAnswerIsTheTaggedActiveObjectsInCreationOrder) {
  PlayGreenSteps(false);
}

TEST(TagVersion, AnswersKeptAcrossChangesStayAsTheyWere) {
  PlayGreenSteps(true);
}

}  // namespace
}  // namespace kale
