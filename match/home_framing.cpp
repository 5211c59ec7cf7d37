/*
 * Each frame the framing turns the builder's distance from home into a single number, `blend`,
 * which drives both the node's position and the camera's follow offset, so the two move together.
 * `HomeOf` measures home as a rect on the ground, `DistanceOutside` says how far the builder is
 * from it, and `OnFrame` combines them. `OnFirstFrame` has to run first, as it settles `subject`,
 * which `OnFrame` reads.
 */
#include "match/home_framing.h"

#include <algorithm>
#include <cmath>

#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "engine/registry.h"
#include "engine/render/virtual_camera.h"
#include "engine/world.h"

namespace kale {

void HomeFraming::OnFirstFrame() {
  VirtualCamera& cam = *camera;
  // The old target is read before `SetFollow` replaces it. If the camera already follows this
  // object, the authored `subject` stays, or the framing would frame itself.
  if (cam.follow && cam.follow != gameObject().ref()) subject = cam.follow;
  cam.SetFollow(gameObject().ref());
  cam.SetLookAt(gameObject().ref());
  OnFrame();
}

namespace {
// Half the ground a castle and a pad stand on.
constexpr float kCastleHalf = 2.5f;
constexpr float kPadHalf = 1.5f;
}  // namespace

HomeFraming::Home HomeFraming::HomeOf(const GameObject& builder) {
  const AIManager& b = Require(builder.GetComponent<AIManager>());
  Vec3 castle = b.kale->node().position();
  float minX = castle.x - kCastleHalf, maxX = castle.x + kCastleHalf;
  float minZ = castle.z - kCastleHalf, maxZ = castle.z + kCastleHalf;
  for (const NodeRef& pad : {b.spawnPointMelee, b.spawnPointRanged}) {
    Vec3 p = pad->node().position();
    minX = std::min(minX, p.x - kPadHalf);
    maxX = std::max(maxX, p.x + kPadHalf);
    minZ = std::min(minZ, p.z - kPadHalf);
    maxZ = std::max(maxZ, p.z + kPadHalf);
  }
  // With the castle at x 0 and pads at x -6 and 6, the sides lie at -7.5 and 7.5: middle 0, half
  // extent 7.5. The second part of the half extent is along z.
  return {{(minX + maxX) / 2, 0, (minZ + maxZ) / 2}, {(maxX - minX) / 2, (maxZ - minZ) / 2}};
}

float HomeFraming::DistanceOutside(const Home& home, Vec3 at) {
  float dx = std::max(0.0f, std::abs(at.x - home.middle.x) - home.halfExtent.x);
  float dz = std::max(0.0f, std::abs(at.z - home.middle.z) - home.halfExtent.y);
  return std::sqrt(dx * dx + dz * dz);
}

void HomeFraming::OnFrame() {
  GameObject& builder = *subject;
  Vec3 at = builder.node().position();
  Home home = HomeOf(builder);
  float outside = std::max(0.0f, DistanceOutside(home, at) - homeMargin);
  // With a radius of 8, a builder 2 m beyond the margin gives t = 0.75 and a blend of about 0.84.
  // The curve is flat at both ends, so the camera eases in and out. `homeRadius` divides and must
  // be above zero.
  float t = std::clamp(1 - outside / homeRadius, 0.0f, 1.0f);
  blend = t * t * (3 - 2 * t);
  Vec3 field = at + fieldAhead;
  Vec3 towardsHome{home.middle.x + homeAhead.x - field.x, 0, home.middle.z + homeAhead.z - field.z};
  node().SetPosition(field + towardsHome * (lean * blend));
  // A home 17 m in half width against 8.5 gives 2 and doubles the home offset; a narrower one
  // stays at 1, so the camera never comes closer than `homeOffset`.
  float wider = std::max(1.0f, home.halfExtent.x / homeHalfWidth);
  camera->followOffset = fieldOffset + (homeOffset * wider - fieldOffset) * blend;
}

KALE_COMPONENT(HomeFraming)
    .field("camera", &HomeFraming::camera)
    .field("subject", &HomeFraming::subject)
    .field("homeMargin", &HomeFraming::homeMargin)
    .field("homeRadius", &HomeFraming::homeRadius)
    .field("lean", &HomeFraming::lean)
    .field("fieldAhead", &HomeFraming::fieldAhead)
    .field("homeAhead", &HomeFraming::homeAhead)
    .field("fieldOffset", &HomeFraming::fieldOffset)
    .field("homeOffset", &HomeFraming::homeOffset)
    .field("homeHalfWidth", &HomeFraming::homeHalfWidth)
    .field("blend", &HomeFraming::blend);

}  // namespace kale
