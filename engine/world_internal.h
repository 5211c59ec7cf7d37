// What the parts of the world (its frame, object lifecycle, copying and routine scheduler, each
// in its own file) share; no one else includes this.
#pragma once

#include <vector>

#include "engine/object.h"

namespace kale::detail {

// Waits and delayed destroys compare accumulated frame times; this absorbs the rounding of
// summing many frame lengths (180 frames of 1/60 s are 3 s).
inline constexpr double kTimeEpsilon = 1e-6;

// The objects of a subtree whose own flags are on, depth-first (the root's own flag is not
// asked when `anyRoot`: it has just been switched off).
inline void CollectActive(GameObject& o, std::vector<GameObject*>& out, bool anyRoot = false) {
  if (!anyRoot && !o.activeSelf()) return;
  out.push_back(&o);
  for (GameObject* child : o.node().children())
    CollectActive(*child, out, false);
}

}  // namespace kale::detail
