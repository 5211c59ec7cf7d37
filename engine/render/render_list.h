// What the window draws for one frame: plain data, rebuilt by the RenderWorld in every frame's
// presentation pass. Nothing in it points into the scene.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/render/material.h"
#include "engine/render/matrix.h"
#include "engine/render/mesh_renderer.h"

namespace kale {

// Every renderer of one mesh in one material: the window draws them as one instanced call.
struct MeshBatch {
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  Material material;
  std::vector<Matrix4> transforms;  // world matrices, in creation order of the objects
};

struct CameraView {
  bool present = false;  // false when the scene has no main camera
  uint64_t order = 0;    // the camera's object's creation index
  Vec3 position;
  Quat rotation;
  float fieldOfView = 60;
  float nearClip = 0.3f;
  float farClip = 1000;
  float aspect = 1;  // screen width over height
  Color background;
  Matrix4 view;
  Matrix4 projection;
  // Insets: the rect on screen, fractions from the top-left corner; the whole screen otherwise.
  Vec2 viewportMin{0, 0};
  Vec2 viewportMax{1, 1};
};

struct RenderList {
  uint64_t frame = 0;  // the frame it was gathered in
  CameraView camera;
  std::vector<CameraView> insets;  // in creation order of their cameras
  std::vector<MeshBatch> batches;  // by mesh, then by material name

  int instanceCount() const {
    int n = 0;
    for (const auto& b : batches)
      n += int(b.transforms.size());
    return n;
  }
  // The batch of this mesh in the material of this name, or nullptr.
  const MeshBatch* Find(PrimitiveMesh mesh, std::string_view material) const {
    for (const auto& b : batches)
      if (b.mesh == mesh && b.material.name == material) return &b;
    return nullptr;
  }
};

}  // namespace kale
