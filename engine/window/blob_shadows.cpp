#include "engine/window/blob_shadows.h"

#include <algorithm>
#include <cmath>

namespace kale {

namespace {
constexpr float kFlat = 0.1f;        // thinner than this casts nothing (pads, decals)
constexpr float kHugeFootprint = 3;  // half extent: the ground and slabs
constexpr float kFadeHeight = 4;     // a piece this far above the ground casts nothing
constexpr float kStrength = 0.8f;
constexpr float kSlide = 0.45f;  // of the true shadow's offset
}  // namespace

std::vector<Blob> GatherBlobs(const RenderList& list, Vec3 sunTravel) {
  std::vector<Blob> blobs;
  GatherBlobs(list, sunTravel, blobs);
  return blobs;
}

void GatherBlobs(const RenderList& list, Vec3 sunTravel, std::vector<Blob>& blobs) {
  blobs.clear();
  // Ground offset per metre of height; a sun near the horizon slides no farther than one from
  // 30 degrees up.
  float down = std::max(-sunTravel.y, 0.5f);
  Vec2 slide{sunTravel.x / down * kSlide, sunTravel.z / down * kSlide};
  for (const MeshBatch& batch : list.batches) {
    if (batch.material.unlit || batch.material.color.a < 1) continue;
    if (batch.mesh == PrimitiveMesh::Plane || batch.mesh == PrimitiveMesh::Quad) continue;
    for (const Matrix4& m : batch.transforms) {
      // The world box of the unit cube under this matrix.
      Vec3 c = m.Translation(), e;
      for (int row = 0; row < 3; ++row) {
        float sum = 0;
        for (int col = 0; col < 3; ++col)
          sum += std::abs(m.at(row, col)) * 0.5f;
        e[row] = sum;
      }
      float bottom = c.y - e.y;
      if (2 * e.y < kFlat || std::max(e.x, e.z) > kHugeFootprint) continue;
      if (c.y + e.y <= 0 || bottom >= kFadeHeight) continue;
      float lift = std::clamp(bottom / kFadeHeight, 0.0f, 1.0f);
      // A shadow spreads a little as its caster rises.
      float spread = 1.15f + 0.4f * lift;
      float height = std::max(c.y, 0.0f);
      blobs.push_back({c.x + slide.x * height, c.z + slide.y * height, e.x * spread + 0.08f,
                       e.z * spread + 0.08f, kStrength * (1 - lift) * (1 - lift)});
    }
  }
}

BlobArea BlobBounds(const std::vector<Blob>& blobs, Vec3 focus, float maxSize) {
  if (blobs.empty()) return {focus.x - 1, focus.z - 1, focus.x + 1, focus.z + 1};
  BlobArea a{1e30f, 1e30f, -1e30f, -1e30f};
  for (const Blob& b : blobs) {
    a.minX = std::min(a.minX, b.x - b.radiusX);
    a.maxX = std::max(a.maxX, b.x + b.radiusX);
    a.minZ = std::min(a.minZ, b.z - b.radiusZ);
    a.maxZ = std::max(a.maxZ, b.z + b.radiusZ);
  }
  auto clampAxis = [&](float& lo, float& hi, float centre) {
    if (hi - lo <= maxSize) return;
    lo = std::clamp(centre - maxSize / 2, lo, hi - maxSize);
    hi = lo + maxSize;
  };
  clampAxis(a.minX, a.maxX, focus.x);
  clampAxis(a.minZ, a.maxZ, focus.z);
  return a;
}

}  // namespace kale
