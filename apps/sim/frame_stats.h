// What kale-sim --stats adds to each match line: the CPU time of the world's frames on the
// thread that runs them (the frame alone, without the runner's bot and watcher around it), the
// scene load, and the heap allocations of the frames that created nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/cpu_clock.h"

namespace kale {

class World;

struct FrameFigures {
  double p50Ms = 0;  // the median frame
  double p99Ms = 0;
  double maxMs = 0;
  // The scene's load: the frame in which it loaded (the last frame of the scene before it, its
  // clearing and the new scene's creation) and the new scene's first frame (its objects' first
  // steps and its navigation mesh). These two count here and not among the frames.
  double loadMs = 0;
  // Mean allocations of the frames that created no object; none when the program does not count
  // its allocations.
  std::optional<double> allocsPerFrame;
  int frames = 0;  // frames counted in the figures above
};

// Watches the world's work scene by scene; call Before and After around each frame, and around
// the start-up load, which counts as a frame in which a scene loads.
class FrameStats {
 public:
  void Before(const World& world);
  void After(const World& world);

  // The scene on now, so far.
  FrameFigures current() const { return Figures(current_); }
  // The scene replaced by the latest load.
  FrameFigures previous() const { return Figures(previous_); }
  // The CPU time of the latest frame, in milliseconds.
  double lastMs() const { return lastMs_; }

 private:
  struct Scene {
    std::vector<float> frameMs;
    double loadMs = 0;
    uint64_t quietFrames = 0;  // frames that created nothing
    uint64_t quietAllocations = 0;
  };
  static FrameFigures Figures(const Scene& scene);

  Scene current_, previous_;
  bool loading_ = false;  // the scene loaded in the last frame
  double startedMs_ = 0;
  double lastMs_ = 0;
  int scenesAtStart_ = 0;
  uint64_t createdAtStart_ = 0;
  uint32_t allocationsAtStart_ = 0;
};

}  // namespace kale
