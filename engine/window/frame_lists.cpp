/*
 * Turns a world's render list and UI draw list into plain buffers, which the renderer reads from
 * the public members of FrameLists after Build. Build works in a fixed order: the flat pieces, the
 * sun, the blobs (whose slide needs the sun's direction), the area around them, and last one
 * culling pass per camera. Each Build refills the same members, so what a caller reads from them
 * holds until the next one.
 */
#include "engine/window/frame_lists.h"

#include <algorithm>

#include "engine/render/light.h"
#include "engine/render/render_world.h"
#include "engine/ui/screen_ui.h"
#include "engine/ui/ui_world.h"
#include "engine/window/ui_painter.h"
#include "engine/world.h"

namespace kale {

namespace {
constexpr Vec3 kDefaultSunEuler{50, -30, 0};
constexpr float kBlobAreaMax = 120;  // metres on a side
}  // namespace

Sun FindSun(World& world) {
  Sun sun{Quat::Euler(kDefaultSunEuler) * Vec3::Forward(), {1.0f, 0.97f, 0.9f, 1.0f}};
  if (const Light* light = world.FindObjectOfType<Light>(); light && light->enabled()) {
    sun.travel = light->node().forward();
    sun.color = light->color;
    sun.color.r *= light->intensity;
    sun.color.g *= light->intensity;
    sun.color.b *= light->intensity;
  }
  return sun;
}

// `counts` keeps an entry for every batch, zero included, because a reader finds a batch's first
// matrix by adding up the counts before it. With 3, 0 and 2 meshes in view the counts are {3, 0,
// 2} and `data` holds 5 * 16 = 80 floats.
void CullInstances(const RenderList& list, const Matrix4& viewProjection, ViewInstances& out) {
  out.data.clear();
  out.counts.assign(list.batches.size(), 0);
  for (size_t i = 0; i < list.batches.size(); ++i)
    for (const Matrix4& m : list.batches[i].transforms) {
      if (!MeshInView(viewProjection, m)) continue;
      out.data.insert(out.data.end(), m.m, m.m + 16);
      ++out.counts[i];
    }
}

void FrameLists::Build(World& world, int width, int height, const FrameOverlay& overlay) {
  const RenderList& list = world.GetService<RenderWorld>().renderList();
  const UIDrawList& ui = world.GetService<UIWorld>().drawList();
  trails.Update(world);

  // Everything flat is laid out first, so that the glyphs it needs are in the atlas.
  UIPainter painter(font_);
  worldBatch.Clear();
  screenBatch.Clear();
  if (list.camera.present) {
    trails.Append(worldBatch);
    // Canvases far to near, so nearer icons blend over farther ones.
    std::vector<int>& order = canvasOrder_;
    order.clear();
    for (int i = 0; i < int(ui.canvases.size()); ++i)
      if (!ui.canvases[size_t(i)].screenSpace) order.push_back(i);
    auto distance = [&](int i) {
      return SqrDistance(ui.canvases[size_t(i)].world.Translation(), list.camera.position);
    };
    // Stable: canvases at the same distance keep the order of the draw list.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return distance(a) > distance(b); });
    for (int canvas : order) {
      worldBatch.SetTransform(ui.canvases[size_t(canvas)].world);
      for (const UIElement& e : ui.elements)
        if (e.canvas == canvas) painter.Element(worldBatch, e, nullptr, {});
    }
    worldBatch.SetTransform(Matrix4::Identity());
  }
  ScreenRect screen{0, 0, float(width), float(height)};
  flashes_ = FindFlashes(world);
  const std::vector<ImageFlash>& flashes = flashes_;
  for (const UIElement& e : ui.elements)
    if (e.canvas < int(ui.canvases.size()) && ui.canvases[size_t(e.canvas)].screenSpace)
      painter.Element(screenBatch, e, &screen, flashes);
  for (const ScreenLabel& label : world.GetService<ScreenUI>().labels())
    painter.Label(screenBatch, label);
  painter.Overlay(screenBatch, overlay, width, height);

  sun = FindSun(world);
  // Emptied even when there is no camera, so that no blobs or meshes of an earlier frame are left.
  blobs.clear();
  blobArea = {};
  main.data.clear();
  main.counts.clear();
  if (list.camera.present) {
    GatherBlobs(list, sun.travel, blobs);
    // The focus decides the area on an axis where the blobs spread wider than kBlobAreaMax: with
    // blobs from x = -100 to 100 and a focus at 70, the area runs from -20 to 100.
    Vec3 focus = list.camera.position + list.camera.rotation * Vec3::Forward() * 15.0f;
    blobArea = BlobBounds(blobs, focus, kBlobAreaMax);
    CullInstances(list, list.camera.projection * list.camera.view, main);
  }
  insets.resize(list.insets.size());
  for (size_t i = 0; i < list.insets.size(); ++i)
    CullInstances(list, list.insets[i].projection * list.insets[i].view, insets[i]);
}

}  // namespace kale
