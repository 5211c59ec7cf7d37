/*
 * Gives content the mesh names and the component's fields, and keeps an enabled renderer listed in
 * the world's RenderWorld, which reads its mesh and material again at every gather.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/registry.h"
#include "engine/render/render_world.h"
#include "engine/world.h"

namespace kale {

namespace {
// The constant exists for its initialiser: DeclareEnum runs during static initialisation, and
// nothing reads the result.
[[maybe_unused]] const bool kMeshNames =
    DeclareEnum<PrimitiveMesh>("mesh", {{"box", PrimitiveMesh::Box},
                                        {"sphere", PrimitiveMesh::Sphere},
                                        {"capsule", PrimitiveMesh::Capsule},
                                        {"cylinder", PrimitiveMesh::Cylinder},
                                        {"hexprism", PrimitiveMesh::HexPrism},
                                        {"plane", PrimitiveMesh::Plane},
                                        {"quad", PrimitiveMesh::Quad},
                                        {"rock", PrimitiveMesh::Rock}});
}  // namespace

void MeshRenderer::OnEnable() {
  world().GetService<RenderWorld>().Add(*this);
}

void MeshRenderer::OnDisable() {
  // Without the service there is no list that could still hold this renderer.
  if (auto* render = world().FindService<RenderWorld>()) render->Remove(*this);
}

KALE_COMPONENT(MeshRenderer)
    .field("mesh", &MeshRenderer::mesh)
    .field("material", &MeshRenderer::material);

}  // namespace kale
