#include "apps/sim/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "apps/sim/alloc_count.h"
#include "apps/sim/alloc_stacks.h"
#include "engine/world.h"

namespace {

// KALE_ALLOC_TRACE=1 prints the stack of each allocation of a counted frame to standard error,
// headed by the frame's number: where a steady frame's allocations come from.
bool Tracing() {
  static const bool on = std::getenv("KALE_ALLOC_TRACE") != nullptr;
  return on;
}

}  // namespace

namespace kale {

void FrameStats::Before(const World& world) {
  scenesAtStart_ = world.scenesLoaded();
  createdAtStart_ = world.objectsCreated();
  if (Tracing()) AllocationStacks::Start();
  allocationsAtStart_ = AllocationCount::total();
  startedMs_ = ThreadCpuMilliseconds();
}

void FrameStats::After(const World& world) {
  double ms = ThreadCpuMilliseconds() - startedMs_;
  lastMs_ = ms;
  uint32_t allocations = AllocationCount::total() - allocationsAtStart_;
  if (Tracing()) AllocationStacks::Stop();
  if (world.scenesLoaded() != scenesAtStart_) {
    previous_ = std::move(current_);
    current_ = Scene{};
    current_.loadMs = ms;
    loading_ = true;
    return;
  }
  if (loading_) {
    // The new scene's first frame finishes its load: its objects' first steps, and the
    // navigation mesh, built on the first navigation step after a change.
    current_.loadMs += ms;
    loading_ = false;
    return;
  }
  // Keeping the time may allocate, once in a while: after the count was read.
  current_.frameMs.push_back(float(ms));
  if (world.objectsCreated() == createdAtStart_) {
    ++current_.quietFrames;
    current_.quietAllocations += allocations;
    if (Tracing() && allocations) AllocationStacks::Print(world.time().frameCount);
  }
}

FrameFigures FrameStats::Figures(const Scene& scene) {
  FrameFigures f;
  f.loadMs = scene.loadMs;
  f.frames = int(scene.frameMs.size());
  if (!scene.frameMs.empty()) {
    std::vector<float> sorted = scene.frameMs;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the smallest time that at least that share of the frames does not exceed.
    auto rank = [&](double share) {
      size_t i = size_t(std::ceil(share * double(sorted.size())));
      return double(sorted[std::clamp<size_t>(i, 1, sorted.size()) - 1]);
    };
    f.p50Ms = rank(0.50);
    f.p99Ms = rank(0.99);
    f.maxMs = double(sorted.back());
  }
  if (AllocationCount::counting())
    f.allocsPerFrame =
        scene.quietFrames == 0 ? 0.0 : double(scene.quietAllocations) / double(scene.quietFrames);
  return f;
}

}  // namespace kale
