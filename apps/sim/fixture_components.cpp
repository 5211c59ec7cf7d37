// Small components for the runner's fixture scenes: they exercise copies, destroys, routines
// and tags before any game scene exists, and stay useful for trying the engine by hand.
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

// Copies `prefab` `count` times, one every `interval` seconds, tagging each copy with `tag`.
class FixtureSpawner : public Component {
 public:
  Template prefab;
  float interval = 1;
  int count = 3;
  std::string tag = "Untagged";
  int spawned = 0;
  ObjectRef last;

  void OnFirstFrame() override { StartRoutine("Spawn"); }

  Routine Spawn() {
    while (spawned < count) {
      co_await WaitSeconds{interval};
      last = world().Copy(prefab, node().position() + Vec3{float(spawned), 0, 0}, Quat::Identity());
      last->SetTag(tag);
      ++spawned;
    }
  }

  void Clear() {
    for (const ObjectRef& o : world().FindWithTag(tag))
      world().Destroy(o);
  }
};

// Counts the active objects that carry `tag`, every frame.
class FixtureCounter : public Component {
 public:
  std::string tag = "Untagged";
  int alive = 0;

  void OnFrame() override { alive = int(world().FindWithTag(tag).size()); }
};

KALE_COMPONENT(FixtureSpawner)
    .field("prefab", &FixtureSpawner::prefab)
    .field("interval", &FixtureSpawner::interval)
    .field("count", &FixtureSpawner::count)
    .field("tag", &FixtureSpawner::tag)
    .field("spawned", &FixtureSpawner::spawned)
    .field("last", &FixtureSpawner::last)
    .operation("Clear", &FixtureSpawner::Clear)
    .routine("Spawn", &FixtureSpawner::Spawn);

KALE_COMPONENT(FixtureCounter)
    .field("tag", &FixtureCounter::tag)
    .field("alive", &FixtureCounter::alive);

}  // namespace kale
