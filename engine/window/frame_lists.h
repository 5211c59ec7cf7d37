// What the window works out from a world's frame before its first GL call: the weapon trails
// and world canvases laid out in world space, the screen UI, labels and overlay laid out in
// pixels, the sun, the blob shadows and their area, and for the main view and each inset the
// meshes in view packed for instanced drawing. The renderer draws from these; the draw-list
// benchmark builds them alone, to time the window's own CPU without the GL driver's. Every
// buffer is kept from frame to frame.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/render/render_list.h"
#include "engine/window/blob_shadows.h"
#include "engine/window/font_atlas.h"
#include "engine/window/renderer.h"
#include "engine/window/ui_batch.h"
#include "engine/window/ui_painter.h"
#include "engine/window/weapon_trails.h"

namespace kale {

class World;

struct Sun {
  Vec3 travel;  // the way its light goes
  Color color;  // times its intensity
};

// The meshes one camera sees: their world matrices batch after batch, and how many of each batch.
struct ViewInstances {
  std::vector<float> data;     // 16 floats a mesh
  std::vector<size_t> counts;  // per batch of the render list
};

class FrameLists {
 public:
  explicit FrameLists(FontAtlas& font) : font_(font) {}

  // Everything of the world's last presentation pass, for a frame of width x height pixels.
  void Build(World& world, int width, int height, const FrameOverlay& overlay);

  WeaponTrails trails;
  UIBatch worldBatch, screenBatch;
  Sun sun;
  std::vector<Blob> blobs;
  BlobArea blobArea;
  ViewInstances main;
  std::vector<ViewInstances> insets;  // as the render list's insets

 private:
  FontAtlas& font_;
  std::vector<int> canvasOrder_;  // world canvases, far to near
  std::vector<ImageFlash> flashes_;
};

// The scene's sun: its first enabled light, or the look's own.
Sun FindSun(World& world);
// The meshes of `list` that `viewProjection` may show.
void CullInstances(const RenderList& list, const Matrix4& viewProjection, ViewInstances& out);

}  // namespace kale
