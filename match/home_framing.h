#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace kale {

class VirtualCamera;

// Frames the player's builder and, as it comes home, its home too. The match camera follows and
// looks at this object instead of the builder: out in the field it stands `fieldAhead` of the
// builder (so the builder runs low on the screen with the field before it in view), and
// within `homeRadius` of home (the ground that the builder's castle and its two pads cover, and
// `homeMargin` round it) it leans towards the middle of home while the camera pulls back from
// `fieldOffset` to `homeOffset`, so unloading on a pad shows both pads and the rising castle.
// `homeAhead` (in world axes, as the offsets) keeps some of the field in view beyond home. At
// its first frame it takes the builder from whatever the camera was given to follow.
class HomeFraming : public Component {
 public:
  Ref<VirtualCamera> camera;
  ObjectRef subject;        // the builder framed; taken from the camera's follow target
  float homeMargin = 2.5f;  // metres round home's rect that still count as home
  float homeRadius = 8;     // metres beyond that margin where the framing starts to lean
  float lean = 1;           // the share of the way to home's middle that the framing leans at home
  Vec3 fieldAhead{0, 0, 2.5f};  // from the builder to where the framing stands out in the field
  Vec3 homeAhead{0, 0, 5};      // from home's middle to where the framing leans: the field ahead
  Vec3 fieldOffset{0, 13, -10};
  Vec3 homeOffset{0, 32, -13};
  // The half width of home that homeOffset shows whole; a wider home pulls the camera back
  // further, in proportion.
  float homeHalfWidth = 8.5f;
  float blend = 0;  // 0 out in the field, 1 at home

  void OnFirstFrame() override;
  void OnFrame() override;

  struct Home {
    Vec3 middle;      // on the ground
    Vec2 halfExtent;  // across x and z
  };
  // The builder's home: the rect on the ground round its castle and its two pads.
  static Home HomeOf(const GameObject& builder);
  // How far a point lies outside home's rect, along the ground (0 inside).
  static float DistanceOutside(const Home& home, Vec3 at);
};

}  // namespace kale
