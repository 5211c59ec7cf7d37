// The outline that marks a selected object in the 3D view (the window's inspector draws it): the
// box around every mesh the object and its active children show, its twelve edges seen through
// the frame's camera. An object that shows no mesh gets a half-metre box at its position, so a
// manager or an empty parent can be found too.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/render/render_list.h"

namespace kale {

class GameObject;

struct OutlineSegment {
  Vec2 a, b;  // screen pixels, origin top-left
};

// The world-space box around the meshes of `object` and of its children active in the hierarchy
// (enabled MeshRenderers only); false when it shows none.
bool MeshBounds(const GameObject& object, Vec3& min, Vec3& max);

// The edges of the object's box on a screen of `width` x `height` pixels seen by `camera`; empty
// without a camera, or when a corner of the box lies behind it.
std::vector<OutlineSegment> SelectionOutline(const GameObject& object, const CameraView& camera,
                                             float width, float height);

}  // namespace kale
