// Recast and the Detour tile cache: walkable boxes in, a mesh of tiles out, obstacles marked
// on the tiles they cover.
#include <DetourNavMeshBuilder.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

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

namespace {

// The solid heightfield filtered to where an agent can stand and made compact (the solid one is
// freed); none when Recast cannot build it.
std::unique_ptr<rcCompactHeightfield, CompactDeleter> CompactWalkable(
    rcContext& ctx, const rcConfig& cfg, std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid) {
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    chf.reset();
  return chf;
}

// Widens the grid of `cfg` (bounds already set) by a margin and sizes it; false, with a log
// line, when it would be too large to build. A margin of a few cells keeps the boxes' edges
// inside the grid. The floor of the grid sits on a whole number of cell heights, so that ground
// authored at such a height keeps it.
bool FitGrid(rcConfig& cfg, const NavBuildSettings& s) {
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
    return false;
  }
  return true;
}

}  // namespace

// A level with a tilted surface (a ramp) is built the classic way, in one tile with a detail
// mesh, so that heights follow the slope; every change then builds it whole again.
NavMeshBuild BuildSingleMesh(const NavBuildSettings& s, const std::vector<NavBox>& surfaces,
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
  if (!FitGrid(cfg, s)) return result;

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
  auto chf = CompactWalkable(ctx, cfg, std::move(solid));
  if (!chf) return result;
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

bool IsSquare(const NavBox& b) {
  // Each axis along one world axis (a turn by whole right angles) and the top face up; then
  // every face but the top is vertical or faces down.
  auto alongOne = [](const Vec3& a) { return (a.x == 0) + (a.y == 0) + (a.z == 0) >= 2; };
  return alongOne(b.axes[0]) && alongOne(b.axes[1]) && alongOne(b.axes[2]) &&
         b.faceNormal[1].y > 0.5f;
}

// A walkable box that stands square to the axes, upright: its top is walkable.
struct SquareBox {
  Vec3 min, max;
};

// A tile as the obstacles on it left it: its place and the obstacles' shapes, sorted (marking
// one obstacle or another first cuts the same cells).
struct TileKey {
  static constexpr int kMaxObstacles = 8;  // a tile under more is always built
  struct Obstacle {
    unsigned char type = 0;
    float shape[8] = {};
    bool operator<(const Obstacle& o) const {
      if (type != o.type) return type < o.type;
      return std::memcmp(shape, o.shape, sizeof shape) < 0;
    }
  };
  int tx = 0, tz = 0, layer = 0, count = 0;
  Obstacle obstacles[kMaxObstacles];
  bool operator==(const TileKey& o) const {
    if (tx != o.tx || tz != o.tz || layer != o.layer || count != o.count) return false;
    for (int i = 0; i < count; ++i)
      if (obstacles[i].type != o.obstacles[i].type ||
          std::memcmp(obstacles[i].shape, o.obstacles[i].shape, sizeof obstacles[i].shape) != 0)
        return false;
    return true;
  }
};

// A built tile kept for when its obstacles stand as they did: its Detour data, from malloc.
struct KeptTile {
  TileKey key;
  unsigned char* data = nullptr;
  int size = 0;
};

struct NavTileMesh::Impl {
  // A tower that comes down leaves its tiles as they were before it stood, and one that grows
  // again where it stood brings back the tiles it had: the tiles are built once per set of
  // obstacles on them and put back from then on. The tile cache builds a tile from its layer
  // and the obstacles on it, nothing else, so the kept tile is the one it would build.
  static constexpr size_t kKeptTiles = 256;
  std::vector<KeptTile> kept;
  int putBack = 0;        // tiles answered from `kept` so far
  bool reused = false;    // the tile cache's current build was answered from `kept`
  bool keepNext = false;  // the tile it is building is new: keep it once built
  TileKey building;

  ~Impl() {
    for (KeptTile& k : kept)
      std::free(k.data);
  }
  // Called as the tile cache starts building the tile whose layer is `compressed`: true when
  // the tile was put back from `kept` (the build is then refused and goes no further).
  bool PutBackTile(const unsigned char* compressed);
  // After a build: the tile just built is kept, when it was a new one.
  void KeepBuiltTile();

  // The layers are kept as they are: a tile's layer is a few kilobytes and a level has a few
  // dozen tiles, so packing them would save little and cost time at every rebuild.
  struct PassThrough : dtTileCacheCompressor {
    Impl* owner = nullptr;
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
      if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
      std::memcpy(compressed, buffer, size_t(bufferSize));
      *compressedSize = bufferSize;
      return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override {
      if (owner && owner->PutBackTile(compressed)) return DT_FAILURE;
      if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
      std::memcpy(buffer, compressed, size_t(compressedSize));
      *bufferSize = compressedSize;
      return DT_SUCCESS;
    }
  };
  // The scratch of one tile build, taken from one block that is kept between builds.
  struct Scratch : dtTileCacheAlloc {
    std::vector<std::max_align_t> block;
    size_t used = 0;                 // in bytes
    std::vector<void*> overflow;     // when the block was too small; it grows at the next reset
    size_t wantedBytes = 64 * 1024;  // what the largest build asked for

    ~Scratch() override {
      for (void* p : overflow)
        dtFree(p);
    }
    void reset() override {
      for (void* p : overflow)
        dtFree(p);
      overflow.clear();
      wantedBytes = std::max(wantedBytes, used);
      size_t blocks = (wantedBytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
      if (block.size() < blocks) block.resize(blocks);
      used = 0;
    }
    void* alloc(const size_t size) override {
      const size_t rounded =
          (size + sizeof(std::max_align_t) - 1) & ~(sizeof(std::max_align_t) - 1);
      if (used + rounded <= block.size() * sizeof(std::max_align_t)) {
        void* p = reinterpret_cast<unsigned char*>(block.data()) + used;
        used += rounded;
        return p;
      }
      used += rounded;  // counted, so that the block is large enough next time
      void* p = dtAlloc(size, DT_ALLOC_TEMP);
      if (p) overflow.push_back(p);
      return p;
    }
    void free(void*) override {}  // all of it goes at the next reset
  };
  struct Flags : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override {
      for (int i = 0; i < params->polyCount; ++i)
        polyFlags[i] = polyAreas[i] == DT_TILECACHE_WALKABLE_AREA ? kWalkableFlag : 0;
    }
  };
  struct CacheDeleter {
    void operator()(dtTileCache* p) const { dtFreeTileCache(p); }
  };
  struct MeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
  };

  NavBuildSettings settings;
  PassThrough compressor;
  Scratch scratch;
  Flags flags;
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  std::unique_ptr<dtTileCache, CacheDeleter> cache;
  Vec3 boundsMin, boundsMax;
  bool unbuilt = false;  // no tile built yet
  float tileSize = 0;    // metres
  int tilesX = 0, tilesZ = 0;

  // The grid of the surfaces, an empty tile cache and mesh for it; false, with a log line,
  // when the level cannot be built. Surfaces that are not square boxes go into `geo`.
  bool Start(const NavBuildSettings& s, const std::vector<NavBox>& surfaces, int obstacleRoom,
             rcConfig& cfg, Geometry& geo, std::vector<SquareBox>& square);
  bool BuildLayers(const rcConfig& cfg, int tx, int tz, const Geometry& geo,
                   const std::vector<unsigned char>& areas, const std::vector<SquareBox>& square,
                   const std::vector<NavBox>& baked);
  // Why a baked layer cannot be one of this grid's, or "".
  std::string Misfit(const NavBakeLayer& layer) const;
  void Flush();
};

namespace {

// Tiles of 64 × 64 cells (10⅔ m): a tower and its margin cover one to four of them.
constexpr int kTileCells = 64;
// Height layers per tile: walkable boxes stacked above each other.
constexpr int kMaxLayers = 4;

// The cut of an obstacle: its box seen from above, widened by the agent radius (the tile
// cache marks its layers after their erosion), from an agent height below it to its top.
struct Cut {
  bool oriented = false;
  float bmin[3], bmax[3];                    // the box, when it stands square to the axes
  float center[3], halfExtents[3], yaw = 0;  // an upright box turned about y
  float reachMin[2], reachMax[2];            // what the cache counts as covered, in x and z
};

Cut CutOf(const NavBox& b, const NavBuildSettings& s) {
  Cut c;
  float ymin = INFINITY, ymax = -INFINITY;
  float xmin = INFINITY, xmax = -INFINITY, zmin = INFINITY, zmax = -INFINITY;
  for (int i = 0; i < 8; ++i) {
    Vec3 p = Corner(b, i);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    zmin = std::min(zmin, p.z);
    zmax = std::max(zmax, p.z);
  }
  const float low = ymin - s.agentHeight;
  const float r = s.agentRadius;
  const Vec3 ax = b.axes[0], az = b.axes[2];
  const float lx = std::hypot(ax.x, ax.z), lz = std::hypot(az.x, az.z);
  const bool upright =
      std::abs(ax.y) <= 1e-5f * (lx + 1e-6f) && std::abs(az.y) <= 1e-5f * (lz + 1e-6f);
  const bool square =
      (lx < 1e-6f || std::abs(ax.z) <= 1e-5f * lx || std::abs(ax.x) <= 1e-5f * lx) &&
      (lz < 1e-6f || std::abs(az.z) <= 1e-5f * lz || std::abs(az.x) <= 1e-5f * lz);
  if (upright && !square) {
    c.oriented = true;
    c.center[0] = b.center.x;
    c.center[1] = (low + ymax) / 2;
    c.center[2] = b.center.z;
    c.halfExtents[0] = lx + r;
    c.halfExtents[1] = (ymax - low) / 2;
    c.halfExtents[2] = lz + r;
    c.yaw = std::atan2(-ax.z, ax.x);
    const float reach = 1.41f * std::max(c.halfExtents[0], c.halfExtents[2]);
    c.reachMin[0] = c.center[0] - reach;
    c.reachMin[1] = c.center[2] - reach;
    c.reachMax[0] = c.center[0] + reach;
    c.reachMax[1] = c.center[2] + reach;
    return c;
  }
  // The cache marks every cell that the box touches; the mesh cuts the cells whose centres lie
  // within the radius of the box. Half a cell less on each side makes the two the same.
  const float in = r - s.cellSize / 2;
  c.bmin[0] = xmin - in;
  c.bmin[1] = low;
  c.bmin[2] = zmin - in;
  c.bmax[0] = xmax + in;
  c.bmax[1] = ymax;
  c.bmax[2] = zmax + in;
  c.reachMin[0] = c.bmin[0];
  c.reachMin[1] = c.bmin[2];
  c.reachMax[0] = c.bmax[0];
  c.reachMax[1] = c.bmax[2];
  return c;
}

int NextPow2(int v) {
  int p = 1;
  while (p < v)
    p *= 2;
  return p;
}
int Log2(int v) {
  int b = 0;
  while ((1 << b) < v)
    ++b;
  return b;
}

}  // namespace

uint64_t BakeKey(const NavBuildSettings& s, const std::vector<BuiltVolume>& volumes) {
  // Bumped whenever the build makes other layers from the same boxes.
  constexpr uint32_t kBuildRevision = 1;
  uint64_t h = 1469598103934665603ull;
  auto bytes = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  };
  auto number = [&](uint32_t v) { bytes(&v, sizeof v); };  // the same on every machine we ship
  auto real = [&](float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    number(v);
  };
  auto vec = [&](const Vec3& v) {
    real(v.x);
    real(v.y);
    real(v.z);
  };
  number(kNavBakeVersion);
  number(kBuildRevision);
  number(uint32_t(kTileCells));
  number(uint32_t(kMaxLayers));
  for (float f :
       {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope})
    real(f);
  number(uint32_t(volumes.size()));
  for (const BuiltVolume& v : volumes) {
    number(v.cutsOut ? 1 : 0);
    vec(v.box.center);
    for (int k = 0; k < 3; ++k) {
      vec(v.box.axes[k]);
      vec(v.box.faceNormal[k]);
    }
  }
  return h;
}

bool NavTileMesh::Impl::BuildLayers(const rcConfig& base, int tx, int tz, const Geometry& geo,
                                    const std::vector<unsigned char>& areas,
                                    const std::vector<SquareBox>& square,
                                    const std::vector<NavBox>& baked) {
  rcConfig cfg = base;
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + 2 * cfg.borderSize;
  cfg.height = cfg.tileSize + 2 * cfg.borderSize;
  cfg.bmin[0] = base.bmin[0] + float(tx) * tileSize - float(cfg.borderSize) * cfg.cs;
  cfg.bmin[2] = base.bmin[2] + float(tz) * tileSize - float(cfg.borderSize) * cfg.cs;
  cfg.bmax[0] = base.bmin[0] + float(tx + 1) * tileSize + float(cfg.borderSize) * cfg.cs;
  cfg.bmax[2] = base.bmin[2] + float(tz + 1) * tileSize + float(cfg.borderSize) * cfg.cs;

  RecastLog ctx;
  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid ||
      !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  const int nverts = int(geo.verts.size() / 3);
  if (!geo.tris.empty() &&
      !rcRasterizeTriangles(&ctx, geo.verts.data(), nverts, geo.tris.data(), areas.data(),
                            int(geo.tris.size() / 3), *solid, cfg.walkableClimb))
    return false;
  // A box square to the axes fills the cells it overlaps with one span from its bottom to its
  // walkable top, as its twelve triangles would; without the clipping of each triangle.
  const float ics = 1.0f / cfg.cs, ich = 1.0f / cfg.ch;
  for (const SquareBox& b : square) {
    // Every cell the box touches, its edges included, as the rasteriser counts them.
    int x0 = std::max(0, int(std::ceil((b.min.x - cfg.bmin[0]) * ics)) - 1);
    int x1 = std::min(cfg.width - 1, int(std::floor((b.max.x - cfg.bmin[0]) * ics)));
    int z0 = std::max(0, int(std::ceil((b.min.z - cfg.bmin[2]) * ics)) - 1);
    int z1 = std::min(cfg.height - 1, int(std::floor((b.max.z - cfg.bmin[2]) * ics)));
    float lo = b.min.y - cfg.bmin[1], hi = b.max.y - cfg.bmin[1];
    if (hi < 0 || lo > cfg.bmax[1] - cfg.bmin[1]) continue;
    int smin = std::clamp(int(std::floor(lo * ich)), 0, RC_SPAN_MAX_HEIGHT);
    int smax = std::clamp(int(std::ceil(hi * ich)), smin + 1, RC_SPAN_MAX_HEIGHT);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        if (!rcAddSpan(&ctx, *solid, x, z, static_cast<unsigned short>(smin),
                       static_cast<unsigned short>(smax), RC_WALKABLE_AREA, cfg.walkableClimb))
          return false;
  }
  auto chf = CompactWalkable(ctx, cfg, std::move(solid));
  if (!chf) return false;
  if (chf->spanCount == 0) return true;  // nothing walkable here
  // Baked obstacles are cut before the erosion, so the mesh keeps the agent radius from them
  // as from the edges. A floor under one is cut as well when an agent could not stand beneath.
  for (const NavBox& b : baked) {
    float ymin, ymax;
    std::vector<float> outline = FootprintOf(b, ymin, ymax);
    if (outline.size() < 9) continue;
    rcMarkConvexPolyArea(&ctx, outline.data(), int(outline.size() / 3), ymin - settings.agentHeight,
                         ymax, RC_NULL_AREA, *chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;

  struct LayersDeleter {
    void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); }
  };
  std::unique_ptr<rcHeightfieldLayerSet, LayersDeleter> layers(rcAllocHeightfieldLayerSet());
  if (!layers || !rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *layers))
    return false;
  for (int i = 0; i < std::min(layers->nlayers, kMaxLayers); ++i) {
    const rcHeightfieldLayer& layer = layers->layers[i];
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = tx;
    header.ty = tz;
    header.tlayer = i;
    rcVcopy(header.bmin, layer.bmin);
    rcVcopy(header.bmax, layer.bmax);
    header.width = static_cast<unsigned char>(layer.width);
    header.height = static_cast<unsigned char>(layer.height);
    header.minx = static_cast<unsigned char>(layer.minx);
    header.maxx = static_cast<unsigned char>(layer.maxx);
    header.miny = static_cast<unsigned char>(layer.miny);
    header.maxy = static_cast<unsigned char>(layer.maxy);
    header.hmin = static_cast<unsigned short>(layer.hmin);
    header.hmax = static_cast<unsigned short>(layer.hmax);
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas,
                                             layer.cons, &data, &dataSize)))
      return false;
    if (dtStatusFailed(cache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
      dtFree(data);
      return false;
    }
  }
  if (layers->nlayers > kMaxLayers)
    LogWarning("navigation mesh: more than ", kMaxLayers,
               " walkable boxes stacked above each other; the lowest ", kMaxLayers, " are kept");
  return true;
}

void NavTileMesh::Impl::Flush() {
  bool upToDate = false;
  // One tile per call; a tile that fails is logged and left out, the others go on.
  while (!upToDate) {
    reused = keepNext = false;
    bool failed = dtStatusFailed(cache->update(0, mesh.get(), &upToDate));
    if (failed && !reused) LogError("navigation mesh: a tile could not be rebuilt");
    if (!failed) KeepBuiltTile();
  }
}

bool NavTileMesh::Impl::PutBackTile(const unsigned char* compressed) {
  keepNext = false;
  const dtCompressedTile* tile = nullptr;
  for (int i = 0; i < cache->getTileCount() && !tile; ++i)
    if (const dtCompressedTile* t = cache->getTile(i); t->header && t->compressed == compressed)
      tile = t;
  if (!tile) return false;
  const dtCompressedTileRef ref = cache->getTileRef(tile);
  TileKey key;
  key.tx = tile->header->tx;
  key.tz = tile->header->ty;
  key.layer = tile->header->tlayer;
  // The obstacles the build marks: those standing or being added that cover this tile.
  for (int i = 0; i < cache->getObstacleCount(); ++i) {
    const dtTileCacheObstacle* ob = cache->getObstacle(i);
    if (ob->state == DT_OBSTACLE_EMPTY || ob->state == DT_OBSTACLE_REMOVING) continue;
    if (std::find(ob->touched, ob->touched + ob->ntouched, ref) == ob->touched + ob->ntouched)
      continue;
    if (key.count == TileKey::kMaxObstacles) return false;
    TileKey::Obstacle& o = key.obstacles[key.count++];
    o.type = ob->type;
    if (ob->type == DT_OBSTACLE_BOX) {
      std::memcpy(o.shape, ob->box.bmin, sizeof(float) * 3);
      std::memcpy(o.shape + 3, ob->box.bmax, sizeof(float) * 3);
    } else if (ob->type == DT_OBSTACLE_ORIENTED_BOX) {
      std::memcpy(o.shape, ob->orientedBox.center, sizeof(float) * 3);
      std::memcpy(o.shape + 3, ob->orientedBox.halfExtents, sizeof(float) * 3);
      std::memcpy(o.shape + 6, ob->orientedBox.rotAux, sizeof(float) * 2);
    } else {
      return false;  // a cylinder: never made here
    }
  }
  for (int i = 1; i < key.count; ++i)  // a few: sorted in place
    for (int j = i; j > 0 && key.obstacles[j] < key.obstacles[j - 1]; --j)
      std::swap(key.obstacles[j], key.obstacles[j - 1]);
  for (const KeptTile& k : kept) {
    if (!(k.key == key)) continue;
    // What the build would do with the tile it made: the old tile out, this one in.
    mesh->removeTile(mesh->getTileRefAt(key.tx, key.tz, key.layer), nullptr, nullptr);
    auto* data = static_cast<unsigned char*>(dtAlloc(size_t(k.size), DT_ALLOC_PERM));
    if (!data) return false;
    std::memcpy(data, k.data, size_t(k.size));
    if (dtStatusFailed(mesh->addTile(data, k.size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
    reused = true;
    ++putBack;
    return true;
  }
  building = key;
  keepNext = kept.size() < kKeptTiles;
  return false;
}

void NavTileMesh::Impl::KeepBuiltTile() {
  if (!keepNext) return;
  keepNext = false;
  const dtMeshTile* tile = mesh->getTileAt(building.tx, building.tz, building.layer);
  if (!tile || !tile->header || tile->dataSize <= 0) return;  // an empty tile is built again
  KeptTile k;
  k.key = building;
  k.data = static_cast<unsigned char*>(std::malloc(size_t(tile->dataSize)));
  if (!k.data) return;
  std::memcpy(k.data, tile->data, size_t(tile->dataSize));
  k.size = tile->dataSize;
  kept.push_back(k);
}

NavTileMesh::NavTileMesh() : impl_(std::make_unique<Impl>()) {
  impl_->compressor.owner = impl_.get();
  impl_->kept.reserve(Impl::kKeptTiles);  // no list grows in the frame that keeps a tile
}
NavTileMesh::~NavTileMesh() = default;

int NavTileMesh::tilesPutBack() const {
  return impl_->putBack;
}

dtNavMesh* NavTileMesh::mesh() const {
  return impl_->mesh.get();
}
Vec3 NavTileMesh::boundsMin() const {
  return impl_->boundsMin;
}
Vec3 NavTileMesh::boundsMax() const {
  return impl_->boundsMax;
}

bool NavTileMesh::Impl::Start(const NavBuildSettings& s, const std::vector<NavBox>& surfaces,
                              int obstacleRoom, rcConfig& cfg, Geometry& geo,
                              std::vector<SquareBox>& square) {
  settings = s;
  mesh.reset();
  cache.reset();
  Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  for (const NavBox& b : surfaces) {
    SquareBox sq{b.center, b.center};
    for (int i = 0; i < 8; ++i) {
      Vec3 c = Corner(b, i);
      sq.min = {std::min(sq.min.x, c.x), std::min(sq.min.y, c.y), std::min(sq.min.z, c.z)};
      sq.max = {std::max(sq.max.x, c.x), std::max(sq.max.y, c.y), std::max(sq.max.z, c.z)};
    }
    lo = {std::min(lo.x, sq.min.x), std::min(lo.y, sq.min.y), std::min(lo.z, sq.min.z)};
    hi = {std::max(hi.x, sq.max.x), std::max(hi.y, sq.max.y), std::max(hi.z, sq.max.z)};
    bool isSquare = IsSquare(b) && sq.max.y > sq.min.y;
    if (isSquare)
      square.push_back(sq);
    else
      AddBox(b, geo);
  }
  if (geo.tris.empty() && square.empty()) return false;

  cfg = rcConfig{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs - 1e-3f));
  cfg.maxSimplificationError = 1.3f;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = kTileCells;
  rcVcopy(cfg.bmin, Raw(lo));
  rcVcopy(cfg.bmax, Raw(hi));
  if (!FitGrid(cfg, s)) return false;
  tileSize = float(kTileCells) * cfg.cs;
  tilesX = (cfg.width + kTileCells - 1) / kTileCells;
  tilesZ = (cfg.height + kTileCells - 1) / kTileCells;
  const int maxTiles = NextPow2(tilesX * tilesZ * kMaxLayers);
  const int tileBits = Log2(maxTiles);
  if (tileBits > 14) {
    LogError("navigation mesh: the walkable surfaces need ", tilesX * tilesZ,
             " tiles, too many to build");
    return false;
  }

  dtTileCacheParams tcp{};
  rcVcopy(tcp.orig, cfg.bmin);
  tcp.cs = cfg.cs;
  tcp.ch = cfg.ch;
  tcp.width = kTileCells;
  tcp.height = kTileCells;
  tcp.walkableHeight = s.agentHeight;
  tcp.walkableRadius = s.agentRadius;
  tcp.walkableClimb = s.agentMaxClimb;
  tcp.maxSimplificationError = cfg.maxSimplificationError;
  tcp.maxTiles = tilesX * tilesZ * kMaxLayers;
  tcp.maxObstacles = std::max(obstacleRoom, 1);
  cache.reset(dtAllocTileCache());
  if (!cache || dtStatusFailed(cache->init(&tcp, &scratch, &compressor, &flags))) {
    LogError("navigation mesh: Detour could not start a tile cache");
    cache.reset();
    return false;
  }
  dtNavMeshParams params{};
  rcVcopy(params.orig, cfg.bmin);
  params.tileWidth = tileSize;
  params.tileHeight = tileSize;
  params.maxTiles = maxTiles;
  params.maxPolys = 1 << (22 - tileBits);
  mesh.reset(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    LogError("navigation mesh: Detour could not start a tiled mesh");
    mesh.reset();
    cache.reset();
    return false;
  }
  boundsMin = ToVec3(cfg.bmin);
  boundsMax = ToVec3(cfg.bmax);
  return true;
}

bool NavTileMesh::Build(const NavBuildSettings& s, const std::vector<NavBox>& surfaces,
                        const std::vector<NavBox>& baked, int obstacleRoom) {
  Impl& m = *impl_;
  rcConfig cfg;
  Geometry geo;
  std::vector<SquareBox> square;
  if (!m.Start(s, surfaces, obstacleRoom, cfg, geo, square)) return false;
  const int nverts = int(geo.verts.size() / 3);
  const int ntris = int(geo.tris.size() / 3);
  std::vector<unsigned char> areas(size_t(ntris), RC_NULL_AREA);
  rcContext quiet(false);
  rcMarkWalkableTriangles(&quiet, cfg.walkableSlopeAngle, geo.verts.data(), nverts, geo.tris.data(),
                          ntris, areas.data());
  for (int tz = 0; tz < m.tilesZ; ++tz)
    for (int tx = 0; tx < m.tilesX; ++tx)
      if (!m.BuildLayers(cfg, tx, tz, geo, areas, square, baked)) {
        LogError("navigation mesh: Recast could not build the tile at ", tx, ", ", tz);
        m.mesh.reset();
        m.cache.reset();
        return false;
      }
  // The tiles are built at the first Update, once the obstacles are in.
  m.unbuilt = true;
  return true;
}

std::string NavTileMesh::Impl::Misfit(const NavBakeLayer& l) const {
  if (l.tx >= tilesX || l.tz >= tilesZ)
    return "its tile " + std::to_string(l.tx) + ", " + std::to_string(l.tz) +
           " lies outside the level's " + std::to_string(tilesX) + " x " + std::to_string(tilesZ);
  if (l.layer >= kMaxLayers) return "more than " + std::to_string(kMaxLayers) + " floors stacked";
  if (l.width != kTileCells || l.height != kTileCells)
    return "its cells are " + std::to_string(l.width) + " x " + std::to_string(l.height) +
           ", not a tile's " + std::to_string(kTileCells);
  // Its corner is its tile's, to within a cell.
  const float* orig = cache->getParams()->orig;
  if (std::abs(l.bmin[0] - (orig[0] + float(l.tx) * tileSize)) > settings.cellSize ||
      std::abs(l.bmin[2] - (orig[2] + float(l.tz) * tileSize)) > settings.cellSize)
    return "its corner is not its tile's";
  return "";
}

std::string NavTileMesh::LoadBaked(const NavBuildSettings& s, const std::vector<NavBox>& surfaces,
                                   const NavBake& bake, int obstacleRoom) {
  Impl& m = *impl_;
  rcConfig cfg;
  Geometry geo;
  std::vector<SquareBox> square;
  if (!m.Start(s, surfaces, obstacleRoom, cfg, geo, square)) return "the level cannot be built";
  std::string why;
  for (size_t k = 0; k < bake.layers.size() && why.empty(); ++k) {
    const NavBakeLayer& l = bake.layers[k];
    why = m.Misfit(l);
    if (!why.empty()) {
      why = "layer " + std::to_string(k) + ": " + why;
      break;
    }
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = l.tx;
    header.ty = l.tz;
    header.tlayer = l.layer;
    rcVcopy(header.bmin, l.bmin);
    rcVcopy(header.bmax, l.bmax);
    header.width = l.width;
    header.height = l.height;
    header.minx = l.minx;
    header.maxx = l.maxx;
    header.miny = l.minz;
    header.maxy = l.maxz;
    header.hmin = l.hmin;
    header.hmax = l.hmax;
    const size_t cells = size_t(l.width) * l.height;
    std::vector<unsigned char> grid(l.cells);  // the library takes them as writable
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (dtStatusFailed(dtBuildTileCacheLayer(&m.compressor, &header, grid.data(),
                                             grid.data() + cells, grid.data() + 2 * cells, &data,
                                             &dataSize))) {
      why = "layer " + std::to_string(k) + ": Detour refused it";
      break;
    }
    if (dtStatusFailed(m.cache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
      dtFree(data);
      why = "layer " + std::to_string(k) + ": a second layer " + std::to_string(l.layer) +
            " of tile " + std::to_string(l.tx) + ", " + std::to_string(l.tz);
      break;
    }
  }
  if (!why.empty()) {
    m.mesh.reset();
    m.cache.reset();
    return why;
  }
  m.unbuilt = true;
  return "";
}

void NavTileMesh::Export(NavBake& bake) const {
  const Impl& m = *impl_;
  bake.layers.clear();
  if (!m.cache) return;
  const dtTileCache& cache = *m.cache;
  // A cache that never lost a tile holds them in the order they were added.
  for (int i = 0; i < cache.getTileCount(); ++i) {
    const dtCompressedTile* tile = cache.getTile(i);
    if (!tile || !tile->header) continue;
    const dtTileCacheLayerHeader& h = *tile->header;
    NavBakeLayer l;
    l.tx = h.tx;
    l.tz = h.ty;
    l.layer = h.tlayer;
    rcVcopy(l.bmin, h.bmin);
    rcVcopy(l.bmax, h.bmax);
    l.hmin = h.hmin;
    l.hmax = h.hmax;
    l.width = h.width;
    l.height = h.height;
    l.minx = h.minx;
    l.maxx = h.maxx;
    l.minz = h.miny;
    l.maxz = h.maxy;
    // The layers are kept as they are (the pass-through compressor): heights, areas, links.
    l.cells.assign(tile->compressed, tile->compressed + tile->compressedSize);
    bake.layers.push_back(std::move(l));
  }
}

bool NavTileMesh::Fits(const NavBox& obstacle) const {
  const Impl& m = *impl_;
  if (!m.cache) return false;
  Cut c = CutOf(obstacle, m.settings);
  const float* orig = m.cache->getParams()->orig;
  auto tile = [&](float v, float o) { return int(std::floor((v - o) / m.tileSize)); };
  const int x0 = std::max(0, tile(c.reachMin[0], orig[0])),
            x1 = std::min(m.tilesX - 1, tile(c.reachMax[0], orig[0]));
  const int z0 = std::max(0, tile(c.reachMin[1], orig[2])),
            z1 = std::min(m.tilesZ - 1, tile(c.reachMax[1], orig[2]));
  int touched = 0;
  dtCompressedTileRef refs[kMaxLayers];
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      touched += m.cache->getTilesAt(x, z, refs, kMaxLayers);
  return touched <= DT_MAX_TOUCHED_TILES;
}

dtObstacleRef NavTileMesh::AddObstacle(const NavBox& obstacle) {
  Impl& m = *impl_;
  Cut c = CutOf(obstacle, m.settings);
  for (int attempt = 0; attempt < 2; ++attempt) {
    dtObstacleRef ref = 0;
    dtStatus status = c.oriented ? m.cache->addBoxObstacle(c.center, c.halfExtents, c.yaw, &ref)
                                 : m.cache->addBoxObstacle(c.bmin, c.bmax, &ref);
    if (dtStatusSucceed(status)) return ref;
    if (!dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) return 0;
    m.Flush();  // the cache takes a limited number of changes at a time
  }
  return 0;
}

void NavTileMesh::RemoveObstacle(dtObstacleRef ref) {
  Impl& m = *impl_;
  if (dtStatusDetail(m.cache->removeObstacle(ref), DT_BUFFER_TOO_SMALL)) {
    m.Flush();
    m.cache->removeObstacle(ref);
  }
}

std::string NavTileMesh::Update() {
  Impl& m = *impl_;
  m.Flush();  // the tiles under obstacles
  if (!m.unbuilt) return "";
  m.unbuilt = false;
  std::string refused;
  dtCompressedTileRef refs[kMaxLayers];
  for (int tz = 0; tz < m.tilesZ; ++tz)
    for (int tx = 0; tx < m.tilesX; ++tx) {
      int n = m.cache->getTilesAt(tx, tz, refs, kMaxLayers);
      for (int i = 0; i < n; ++i) {
        const dtCompressedTile* tile = m.cache->getTileByRef(refs[i]);
        if (m.mesh->getTileAt(tx, tz, tile->header->tlayer)) continue;
        m.reused = m.keepNext = false;
        bool failed = dtStatusFailed(m.cache->buildNavMeshTile(refs[i], m.mesh.get()));
        if (!failed) m.KeepBuiltTile();
        if (failed && !m.reused && refused.empty())
          refused = "Detour refused the tile at " + std::to_string(tx) + ", " + std::to_string(tz);
      }
    }
  return refused;
}

}  // namespace kale
