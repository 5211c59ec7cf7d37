// The frame figures of kale-sim --stats on a small world: which frames they count, and the
// allocations of the frames that create nothing (this test program counts its allocations).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "apps/sim/alloc_count.h"
#include "apps/sim/frame_stats.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {
namespace {

// Allocates `perFrame` blocks in each frame step, and on every `createEvery`-th frame creates
// an object and allocates `onCreation` blocks more.
class FrameAllocator : public Component {
 public:
  int perFrame = 0;
  int createEvery = 0;
  int onCreation = 0;
  int frames = 0;

  void OnFrame() override {
    for (int i = 0; i < perFrame; ++i)
      Keep(std::make_unique<int>(i));
    if (createEvery > 0 && ++frames % createEvery == 0) {
      world().CreateObject("Made");
      for (int i = 0; i < onCreation; ++i)
        Keep(std::make_unique<int>(i));
    }
  }

 private:
  // Out of the optimiser's reach, so that each block is really allocated.
  void Keep(std::unique_ptr<int> block) { kept_ = std::move(block); }
  std::unique_ptr<int> kept_;
};
KALE_COMPONENT(FrameAllocator);

struct Allocating {
  int perFrame = 0, createEvery = 0, onCreation = 0;
};

// The figures of `frames` frames of a world holding one allocator.
FrameFigures FiguresOf(Allocating a, int frames) {
  World world;
  FrameAllocator& c = world.CreateObject("Allocator").AddComponent<FrameAllocator>();
  c.perFrame = a.perFrame;
  c.createEvery = a.createEvery;
  c.onCreation = a.onCreation;
  world.Tick(1.0 / 60);  // the first-frame steps
  FrameStats stats;
  for (int i = 0; i < frames; ++i) {
    stats.Before(world);
    world.Tick(1.0 / 60);
    stats.After(world);
  }
  return stats.current();
}

TEST(FrameStats, CountsTheAllocationsOfEachFrameThatCreatesNothing) {
  ASSERT_TRUE(AllocationCount::counting());
  FrameFigures quiet = FiguresOf({}, 50);
  FrameFigures three = FiguresOf({.perFrame = 3}, 50);
  ASSERT_TRUE(quiet.allocsPerFrame && three.allocsPerFrame);
  EXPECT_EQ(quiet.frames, 50);
  EXPECT_DOUBLE_EQ(*three.allocsPerFrame - *quiet.allocsPerFrame, 3.0);
}

TEST(FrameStats, LeavesOutTheAllocationsOfFramesThatCreate) {
  // Every other frame creates an object and allocates a thousand blocks: were those frames
  // counted, the mean would rise by 500.
  FrameFigures quiet = FiguresOf({}, 50);
  FrameFigures creating = FiguresOf({.createEvery = 2, .onCreation = 1000}, 50);
  EXPECT_EQ(creating.frames, 50);
  EXPECT_LT(*creating.allocsPerFrame, *quiet.allocsPerFrame + 10);
}

TEST(FrameStats, ASceneLoadAndTheNewScenesFirstFrameCountAsItsLoadAndNotAsFrames) {
  auto scene = std::filesystem::temp_directory_path() /
               ("kale-frame-stats-" + std::to_string(::getpid()) + ".json");
  std::ofstream(scene) << R"({"objects": [{"name": "Allocator",
                             "components": [{"type": "FrameAllocator"}]}]})";
  World world;
  world.SetSceneFile("1", scene);
  FrameStats stats;
  auto frame = [&] {
    stats.Before(world);
    world.Tick(1.0 / 60);
    stats.After(world);
  };
  stats.Before(world);
  ASSERT_TRUE(world.LoadSceneNow("1"));
  stats.After(world);
  for (int i = 0; i < 10; ++i)
    frame();
  // The start-up load and the first frame are the load; nine frames are counted.
  FrameFigures first = stats.current();
  EXPECT_EQ(first.frames, 9);
  EXPECT_GT(first.loadMs, 0);
  world.LoadScene("1");
  for (int i = 0; i < 6; ++i)
    frame();
  // The frame that reloads ends the first scene's figures; the next one finishes the load.
  EXPECT_EQ(stats.previous().frames, 9);
  FrameFigures second = stats.current();
  EXPECT_EQ(second.frames, 4);
  EXPECT_GT(second.loadMs, 0);
  EXPECT_LE(second.p50Ms, second.p99Ms);
  EXPECT_LE(second.p99Ms, second.maxMs);
  std::filesystem::remove(scene);
}

}  // namespace
}  // namespace kale
