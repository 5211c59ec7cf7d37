// The streaks behind swung weapons. While a WeaponTrail is active, every frame records where its
// weapon's far half is; the window draws a ribbon through the last fraction of a second of those
// places, fading with age, so a chop leaves a white arc that dies away when the trail stops.
#pragma once

#include <deque>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/window/ui_batch.h"

namespace kale {

class World;

class WeaponTrails {
 public:
  // How long a recorded place stays in the ribbon, seconds of game time.
  static constexpr float kLifetime = 0.22f;

  // Records this frame's places of every active trail on an active object.
  void Update(World& world);
  // The ribbons as triangles in world space.
  void Append(UIBatch& batch) const;
  int sampleCount() const;

 private:
  struct Sample {
    Vec3 base, tip;
    double time;
  };
  struct Track {
    ObjectRef object;
    Vec3 localBase, localTip;  // the weapon's far half, in the trail object's frame
    std::deque<Sample> samples;
  };
  std::vector<Track> tracks_;
  double now_ = -1;
};

}  // namespace kale
