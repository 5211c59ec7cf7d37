/*
 * Works out the world-space box around an object's visible meshes and projects its edges to screen
 * pixels. MeshBounds has Collect walk the active hierarchy while Grow widens one shared box for
 * each enabled renderer. SelectionOutline takes that box, or a small one at the object's position,
 * through the camera's matrices. The `any` flag passed along the walk tells whether min and max
 * hold values yet.
 */
#include "engine/render/selection_outline.h"

#include <algorithm>
#include <array>

#include "engine/object.h"
#include "engine/render/matrix.h"
#include "engine/render/mesh_renderer.h"

namespace kale {

namespace {

void Grow(const Matrix4& model, Vec3& min, Vec3& max, bool& any) {
  // Each primitive mesh fills the unit cube about its origin.
  for (int corner = 0; corner < 8; ++corner) {
    // The bits of `corner` pick the side on x, y and z: corner 5 (binary 101) is (0.5, -0.5, 0.5).
    Vec3 local{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f};
    Vec3 p = model.TransformPoint(local);
    if (!any) {
      min = max = p;
      any = true;
    }
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
}

void Collect(const GameObject& object, Vec3& min, Vec3& max, bool& any) {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components())
    if (auto* r = dynamic_cast<const MeshRenderer*>(c.get()); r && r->enabled())
      Grow(WorldMatrix(object.node()), min, max, any);
  for (const GameObject* child : object.node().children())
    Collect(*child, min, max, any);
}

}  // namespace

bool MeshBounds(const GameObject& object, Vec3& min, Vec3& max) {
  bool any = false;
  Collect(object, min, max, any);
  return any;
}

std::vector<OutlineSegment> SelectionOutline(const GameObject& object, const CameraView& camera,
                                             float width, float height) {
  if (!camera.present) return {};
  Vec3 min, max;
  if (!MeshBounds(object, min, max)) {
    Vec3 at = object.node().position();
    min = at - Vec3{0.25f, 0.25f, 0.25f};
    max = at + Vec3{0.25f, 0.25f, 0.25f};
  }
  Matrix4 viewProjection = camera.projection * camera.view;
  std::array<Vec2, 8> screen;
  for (int corner = 0; corner < 8; ++corner) {
    Vec3 p{corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z};
    float clip[4];
    for (int row = 0; row < 4; ++row)
      clip[row] = viewProjection.at(row, 0) * p.x + viewProjection.at(row, 1) * p.y +
                  viewProjection.at(row, 2) * p.z + viewProjection.at(row, 3);
    // With perspective this w is the depth in front of the camera; at zero or below, the divide
    // would fail or mirror the point, so one such corner drops the whole outline.
    if (clip[3] <= 1e-4f) return {};
    // Maps -1..1 to pixels, with y turned over: at width 800 an x of 0.5 lands on 600.
    screen[size_t(corner)] = {(clip[0] / clip[3] * 0.5f + 0.5f) * width,
                              (0.5f - clip[1] / clip[3] * 0.5f) * height};
  }
  std::vector<OutlineSegment> edges;
  // Corners differing in one bit of x (1), y (2) or z (4) share an edge.
  for (int corner = 0; corner < 8; ++corner)
    for (int bit : {1, 2, 4})
      if (!(corner & bit)) edges.push_back({screen[size_t(corner)], screen[size_t(corner | bit)]});
  return edges;
}

}  // namespace kale
