// Draws its object with one of the engine's primitive meshes in one material. Switching the
// component off hides the object; `SetMaterial` recolours it from the next frame's draw list.
#pragma once

#include "engine/component.h"
#include "engine/render/material.h"

namespace kale {

// The meshes the window knows; content names them in lower case ("box", "hexprism", ...).
// Each fills the unit cube around its origin (a plane and a quad are 1 x 1, flat).
enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, HexPrism, Plane, Quad, Rock };

class MeshRenderer : public Component {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  Material material;

  void SetMaterial(const Material& m) { material = m; }

  // The draw list's batch this renderer joined in the last frame, tried first in the next (the
  // list checks it still holds this mesh and material). Not a field: nothing saves or shows it.
  size_t batchHint = 0;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderWorld;
  size_t shownAt_ = 0;  // its place in the render world's list while it is shown
};

}  // namespace kale
