// Soft blob shadows: every solid mesh that stands on or above the ground leaves a soft dark
// ellipse on the ground plane (y = 0) under it. Overlapping blobs take the darker one rather
// than adding up, so a tower of fifteen bricks casts one shadow, not fifteen.
#pragma once

#include <vector>

#include "engine/render/render_list.h"

namespace kale {

struct Blob {
  float x = 0, z = 0;              // centre on the ground
  float radiusX = 0, radiusZ = 0;  // half extents of the ellipse
  float strength = 0;              // darkness at the centre, 0 to 1
};

// The ground region the blobs fall on: x and z from min to max.
struct BlobArea {
  float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
};

// Flat pieces (the ground, pads, decals), huge ones, see-through or unlit ones cast nothing; a
// piece casts less the higher it floats, and nothing from 4 m up. A blob slides away from the
// sun (`sunTravel`, the way its light goes) by part of its caster's height, so a shadow peeks
// out from behind what casts it.
std::vector<Blob> GatherBlobs(const RenderList& list, Vec3 sunTravel);
// The same into `blobs`, emptied first (a kept list, refilled every frame).
void GatherBlobs(const RenderList& list, Vec3 sunTravel, std::vector<Blob>& blobs);
// The area that holds every blob, no larger than `maxSize` on a side (then centred on `focus`).
BlobArea BlobBounds(const std::vector<Blob>& blobs, Vec3 focus, float maxSize);

}  // namespace kale
