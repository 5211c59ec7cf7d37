// The engine's primitive meshes as vertex data: each fills the unit cube about its origin (a
// plane and a quad are 1 x 1 and flat), as content expects when it scales them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/render/mesh_renderer.h"

namespace kale {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;  // unit length
};

// Triangles, three indices each, wound so that cross(b - a, c - a) points out of the surface.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
};

MeshData BuildPrimitive(PrimitiveMesh mesh);

}  // namespace kale
