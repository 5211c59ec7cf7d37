// Recast: walkable boxes in, one Detour tile out.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/nav/nav_internal.h"
#include "engine/object.h"

namespace kale {

namespace {

// Recast reports its troubles through its context; they go to our log.
class RecastLog : public rcContext {
 public:
  RecastLog() : rcContext(true) { enableTimer(false); }

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int /*len*/) override {
    if (category == RC_LOG_ERROR) LogError("navigation mesh: ", msg);
    if (category == RC_LOG_WARNING) LogWarning("navigation mesh: ", msg);
  }
};

struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

constexpr unsigned short kWalkableFlag = 1;
// A level of 60 × 60 m has 360 × 360 cells; far beyond that something is wrongly authored.
constexpr long kMaxCells = 4096L * 4096L;

// Corner i of a box: bit 0 picks +x, bit 1 +y, bit 2 +z.
Vec3 Corner(const NavBox& b, int i) {
  return b.center + b.axes[0] * ((i & 1) ? 1.0f : -1.0f) + b.axes[1] * ((i & 2) ? 1.0f : -1.0f) +
         b.axes[2] * ((i & 4) ? 1.0f : -1.0f);
}

struct Geometry {
  std::vector<float> verts;
  std::vector<int> tris;
};

// Twelve triangles per box, each wound so that Recast sees its normal pointing out of the box;
// Recast's slope test then finds the upward faces walkable and nothing else.
void AddBox(const NavBox& box, Geometry& g) {
  struct Face {
    int axis;
    float sign;
    int quad[4];
  };
  static const Face kFaces[6] = {{0, -1, {0, 2, 6, 4}}, {0, 1, {1, 3, 7, 5}},
                                 {1, -1, {0, 1, 5, 4}}, {1, 1, {2, 3, 7, 6}},
                                 {2, -1, {0, 1, 3, 2}}, {2, 1, {4, 5, 7, 6}}};
  int base = int(g.verts.size() / 3);
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i) {
    corners[i] = Corner(box, i);
    g.verts.insert(g.verts.end(), {corners[i].x, corners[i].y, corners[i].z});
  }
  for (const Face& f : kFaces) {
    Vec3 out = box.faceNormal[f.axis] * f.sign;
    const int tri[2][3] = {{f.quad[0], f.quad[1], f.quad[2]}, {f.quad[0], f.quad[2], f.quad[3]}};
    for (const auto& t : tri) {
      Vec3 n = Cross(corners[t[1]] - corners[t[0]], corners[t[2]] - corners[t[0]]);
      if (n.SqrLength() < 1e-12f) continue;  // a side of a flat box
      bool outward = Dot(n, out) >= 0;
      g.tris.insert(g.tris.end(),
                    {base + t[0], base + (outward ? t[1] : t[2]), base + (outward ? t[2] : t[1])});
    }
  }
}

// The outline of a box seen from above, counter-clockwise in x and z (y carries the low end).
std::vector<float> FootprintOf(const NavBox& box, float& ymin, float& ymax) {
  std::vector<Vec3> pts;
  ymin = INFINITY;
  ymax = -INFINITY;
  for (int i = 0; i < 8; ++i) {
    Vec3 c = Corner(box, i);
    ymin = std::min(ymin, c.y);
    ymax = std::max(ymax, c.y);
    pts.push_back(c);
  }
  std::sort(pts.begin(), pts.end(),
            [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
  };
  std::vector<Vec3> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
      --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0)
      --k;
    hull[k++] = pts[i - 1];
  }
  hull.resize(k > 1 ? k - 1 : k);
  std::vector<float> verts;
  for (const Vec3& p : hull)
    verts.insert(verts.end(), {p.x, ymin, p.z});
  return verts;
}

}  // namespace

NavBox BoxOf(const Node& node, const Vec3& size) {
  NavBox box;
  box.center = node.TransformPoint(Vec3::Zero());
  Quat rotation = node.rotation();
  const Vec3 unit[3] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};
  const float half[3] = {size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
  for (int k = 0; k < 3; ++k) {
    box.axes[k] = node.TransformPoint(unit[k] * half[k]) - box.center;
    box.faceNormal[k] =
        box.axes[k].SqrLength() > 1e-12f ? box.axes[k].Normalized() : rotation * unit[k];
  }
  return box;
}

NavMeshBuild BuildNavMesh(const NavBuildSettings& s, const std::vector<NavBox>& surfaces,
                          const std::vector<NavBox>& obstacles) {
  NavMeshBuild result;
  Geometry geo;
  for (const NavBox& b : surfaces)
    AddBox(b, geo);
  const int nverts = int(geo.verts.size() / 3);
  const int ntris = int(geo.tris.size() / 3);
  if (ntris == 0) return result;

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs - 1e-3f));
  cfg.maxEdgeLen = int(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = 6 * cfg.cs;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(geo.verts.data(), nverts, cfg.bmin, cfg.bmax);
  // A margin of a few cells keeps the boxes' edges inside the grid. The floor of the grid sits
  // on a whole number of cell heights, so that ground authored at such a height keeps it.
  const float margin = 3 * cfg.cs;
  cfg.bmin[0] -= margin;
  cfg.bmin[2] -= margin;
  cfg.bmax[0] += margin;
  cfg.bmax[2] += margin;
  cfg.bmin[1] = (std::floor(cfg.bmin[1] / cfg.ch) - 1) * cfg.ch;
  cfg.bmax[1] += s.agentHeight;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (long(cfg.width) * long(cfg.height) > kMaxCells) {
    LogError("navigation mesh: the walkable surfaces span ", cfg.bmax[0] - cfg.bmin[0], " x ",
             cfg.bmax[2] - cfg.bmin[2], " m, too large to build");
    return result;
  }

  RecastLog ctx;
  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid ||
      !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return result;
  std::vector<unsigned char> areas(size_t(ntris), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geo.verts.data(), nverts, geo.tris.data(),
                          ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, geo.verts.data(), nverts, geo.tris.data(), areas.data(), ntris,
                            *solid, cfg.walkableClimb))
    return result;
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return result;
  solid.reset();
  // Obstacles are cut before the erosion, so the mesh keeps the agent radius from them too.
  // A floor under an obstacle is cut as well when an agent could not stand beneath it.
  for (const NavBox& b : obstacles) {
    float ymin, ymax;
    std::vector<float> outline = FootprintOf(b, ymin, ymax);
    if (outline.size() < 9) continue;
    rcMarkConvexPolyArea(&ctx, outline.data(), int(outline.size() / 3), ymin - s.agentHeight, ymax,
                         RC_NULL_AREA, *chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return result;
  if (!rcBuildDistanceField(&ctx, *chf)) return result;
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return result;

  std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
  if (!contours ||
      !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return result;
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> poly(rcAllocPolyMesh());
  if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return result;
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist,
                                        cfg.detailSampleMaxError, *detail))
    return result;
  if (poly->npolys == 0) return result;
  for (int i = 0; i < poly->npolys; ++i)
    poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = poly->verts;
  params.vertCount = poly->nverts;
  params.polys = poly->polys;
  params.polyAreas = poly->areas;
  params.polyFlags = poly->flags;
  params.polyCount = poly->npolys;
  params.nvp = poly->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, poly->bmin);
  rcVcopy(params.bmax, poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    LogError("navigation mesh: Detour refused the built polygons (", poly->npolys, " polygons)");
    return result;
  }
  NavMeshPtr mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    LogError("navigation mesh: Detour could not take the built tile");
    return result;
  }
  result.mesh = std::move(mesh);
  result.boundsMin = ToVec3(poly->bmin);
  result.boundsMax = ToVec3(poly->bmax);
  return result;
}

}  // namespace kale
