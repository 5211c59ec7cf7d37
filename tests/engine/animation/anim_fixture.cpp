/*
 * Gives animation tests throwaway content folders and components that clip events call by
 * operation name. A test writes controller JSON, attaches it with MakeAnimated, then steps the
 * world with RunFrames, inside which the operations run. Names registered at the end must match
 * those in the JSON.
 */
#include "tests/engine/animation/anim_fixture.h"

#include <atomic>
#include <fstream>

#include <unistd.h>

#include "engine/registry.h"

namespace kale::test {

ScratchContent::ScratchContent() {
  static std::atomic<int> counter{0};
  // The process id separates test processes running at once, the counter the folders within one.
  root_ = std::filesystem::temp_directory_path() /
          ("kale_anim_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
}

ScratchContent::~ScratchContent() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

void ScratchContent::Write(const std::string& name, const std::string& text) const {
  std::filesystem::path file = root_ / (name + ".json");
  // Names may hold folders: "animators/loop" needs root/animators first.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

void AnimTestCounter::GetUp() {
  ++getUps;
  // Clearing "fall" satisfies a "!fall" condition, so the state can leave once its exit time
  // allows.
  GetComponent<Animator>()->SetBool("fall", false);
}

void AnimTestWitness::Hit() {
  // Throwing before the increment keeps a broken witness at 0 hits.
  if (broken) target->SetName("unreachable");  // throws: the target is none
  ++hits;
}

void AnimTestSwapper::Swap() {
  ++swaps;
  GetComponent<Animator>()->SetController(next);
}

void AnimTestSwitcher::Switch() {
  off->GetComponent<Animator>()->SetEnabled(false);
  on->GetComponent<Animator>()->SetEnabled(true);
}

Animator& MakeAnimated(World& world, const std::string& name, const std::string& controller,
                       GameObject* parent) {
  GameObject& o = world.CreateObject(name, parent);
  Animator& a = o.AddComponent<Animator>();
  a.SetController(controller);
  return a;
}

void RunFrames(World& world, int frames, double seconds) {
  for (int i = 0; i < frames; ++i)
    world.Tick(seconds);
}

KALE_COMPONENT(AnimTestCounter)
    .field("hits", &AnimTestCounter::hits)
    .operation("Hit", &AnimTestCounter::Hit)
    .operation("ChopTower", &AnimTestCounter::ChopTower)
    .operation("GetUp", &AnimTestCounter::GetUp);
KALE_COMPONENT(AnimTestLogger).operation("Hit", &AnimTestLogger::Hit);
KALE_COMPONENT(AnimTestSwapper).operation("Swap", &AnimTestSwapper::Swap);
KALE_COMPONENT(AnimTestSwitcher).operation("Switch", &AnimTestSwitcher::Switch);
KALE_COMPONENT(AnimTestWitness)
    .field("hits", &AnimTestWitness::hits)
    .operation("Hit", &AnimTestWitness::Hit);

}  // namespace kale::test
