/*
 * Records where active weapons are, frame by frame, and turns those places into fading triangles.
 * Update measures a weapon with WeaponSpan when its track begins, then stores both ends in world
 * space whenever the game clock moves, so the streak stays where the weapon has been. Append ages
 * the samples against now_, which Update sets, so it belongs after Update in a frame.
 */
#include "engine/window/weapon_trails.h"

#include <algorithm>
#include <cmath>

#include "engine/packages/weapon_trail.h"
#include "engine/render/matrix.h"
#include "engine/render/mesh_renderer.h"
#include "engine/world.h"

namespace kale {

namespace {

// The weapon is the meshes under the trail's object; the streak runs along their longest axis,
// over the half that reaches farther from the grip (the trail object's origin).
void WeaponSpan(const GameObject& object, Vec3& base, Vec3& tip) {
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  bool any = false;
  for (MeshRenderer* r : object.GetComponentsInChildren<MeshRenderer>()) {
    Matrix4 m = WorldMatrix(r->node());
    // Each mesh counts as a unit cube under its node's matrix. The bits of corner pick the signs:
    // 5, binary 101, is +x, -y, +z.
    for (int corner = 0; corner < 8; ++corner) {
      Vec3 unit{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f};
      Vec3 p = object.node().InverseTransformPoint(m.TransformPoint(unit));
      lo = Min(lo, p);
      hi = Max(hi, p);
      any = true;
    }
  }
  if (!any) {
    base = Vec3::Zero();
    tip = Vec3::Up() * 0.5f;
    return;
  }
  Vec3 size = hi - lo;
  int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
  Vec3 centre = (lo + hi) * 0.5f;
  // With lo at -0.2 and hi at 1.0 on the axis, base sits at 0.4 and tip at 1.0.
  float far = std::abs(hi[axis]) >= std::abs(lo[axis]) ? hi[axis] : lo[axis];
  base = centre;
  tip = centre;
  tip[axis] = far;
}

}  // namespace

void WeaponTrails::Update(World& world) {
  double now = world.time().time;
  // A frame on which the clock stood still adds no sample. now_ starts at -1, so a first update at
  // time 0 still counts as an advance.
  bool advanced = now != now_;
  now_ = now;
  for (const auto& o : world.objects()) {
    const WeaponTrail* trail = o->GetComponent<WeaponTrail>();
    if (!trail || !trail->isActive() || !o->activeInHierarchy() || !advanced) continue;
    auto track = std::find_if(tracks_.begin(), tracks_.end(),
                              [&](const Track& t) { return t.object.TryGet() == o.get(); });
    if (track == tracks_.end()) {
      tracks_.push_back({o->ref(), {}, {}, {}});
      track = tracks_.end() - 1;
      WeaponSpan(*o, track->localBase, track->localTip);
    }
    const Node& node = o->node();
    track->samples.push_back(
        {node.TransformPoint(track->localBase), node.TransformPoint(track->localTip), now});
  }
  for (Track& t : tracks_)
    while (!t.samples.empty() && now - t.samples.front().time > kLifetime)
      t.samples.pop_front();
  // A track without samples is kept while its object lives, so the next swing reuses the measured
  // span.
  std::erase_if(tracks_, [](const Track& t) { return t.samples.empty() && !t.object; });
}

void WeaponTrails::Append(UIBatch& batch) const {
  for (const Track& t : tracks_) {
    // Comparing i + 1 avoids wrapping the unsigned size when there are no samples; a lone sample
    // draws nothing.
    for (size_t i = 0; i + 1 < t.samples.size(); ++i) {
      const Sample& a = t.samples[i];
      const Sample& b = t.samples[i + 1];
      auto fade = [&](const Sample& s) {
        float life = 1 - float(now_ - s.time) / kLifetime;
        return std::clamp(life, 0.0f, 1.0f);
      };
      // Squaring the fade thins the tail faster: at age 0.11 life is 0.5 and alpha is 0.7 * 0.25 =
      // 0.175.
      Color tipA = Color::White().WithAlpha(0.7f * fade(a) * fade(a));
      Color tipB = Color::White().WithAlpha(0.7f * fade(b) * fade(b));
      Color root = Color::White().WithAlpha(0);
      batch.Triangle({a.base, a.tip, b.tip}, {root, tipA, tipB});
      batch.Triangle({a.base, b.tip, b.base}, {root, tipB, root});
    }
  }
}

int WeaponTrails::sampleCount() const {
  int n = 0;
  for (const Track& t : tracks_)
    n += int(t.samples.size());
  return n;
}

}  // namespace kale
