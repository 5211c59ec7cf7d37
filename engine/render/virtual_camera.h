// A virtual camera is a placement the main camera can take. Of the virtual cameras that are
// enabled on active objects, the one with the highest priority is live; among equal priorities
// the one enabled last. The live one places itself (at its follow target plus `followOffset`,
// turned to look at its look-at target) and the main camera copies its placement.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace kale {

class VirtualCamera : public Component {
 public:
  int priority = 10;
  ObjectRef follow;              // none: the virtual camera stays where its node is
  ObjectRef lookAt;              // none: the virtual camera keeps its node's rotation
  Vec3 followOffset{0, 12, -9};  // world offset from the follow target
  // Seconds to close most (63%) of the distance to the follow point; 0 snaps.
  float damping = 0;

  void SetPriority(int p) { priority = p; }
  void SetFollow(ObjectRef target) { follow = target; }
  void SetLookAt(ObjectRef target) { lookAt = target; }

  // True while this virtual camera drives the main camera (as of the last frame's rig pass).
  bool isLive() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderWorld;
  uint64_t activation_ = 0;  // when it was last enabled, for ties
};

}  // namespace kale
