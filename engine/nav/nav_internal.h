// Private to engine/nav: the Recast and Detour side of the navigation service. No public
// header includes this file, so game code never sees a library type.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <DetourTileCache.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh_world.h"

namespace kale {

class NavVolume;

struct NavAgentAccess {
  using Status = NavAgent::Status;
  static Status& Of(NavAgent& agent) { return agent.status_; }
};
using AgentStatus = NavAgentAccess::Status;

// A box in world space: its centre and the vectors from it to the centres of its +x, +y and
// +z faces. `faceNormal` points out of those faces even when the box is flat.
struct NavBox {
  Vec3 center;
  Vec3 axes[3];
  Vec3 faceNormal[3];
};
NavBox BoxOf(const Node& node, const Vec3& size);

struct NavQueryDeleter {
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};
using NavQueryPtr = std::unique_ptr<dtNavMeshQuery, NavQueryDeleter>;

// The mesh in tiles (nav_mesh_builder.cpp). Recast rasterises the surfaces once, tile by tile,
// into height layers that a Detour tile cache keeps; an obstacle is marked on the layers of
// the tiles it covers, so adding or removing one rebuilds only those tiles. An obstacle too
// large for the cache is baked into the layers instead, like a surface.
struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;
struct NavMeshBuild {
  NavMeshPtr mesh;  // none when nothing is walkable
  Vec3 boundsMin, boundsMax;
};
// Whether the box is walkable only on a flat top: square to the axes and upright.
bool IsSquare(const NavBox& box);
// Rasterises the surfaces, cuts the obstacles out, erodes by the agent radius and bakes one
// Detour tile with a detail mesh. The same boxes in the same order always give the same mesh.
NavMeshBuild BuildSingleMesh(const NavBuildSettings& settings, const std::vector<NavBox>& surfaces,
                             const std::vector<NavBox>& obstacles);

class NavTileMesh {
 public:
  NavTileMesh();
  ~NavTileMesh();
  NavTileMesh(const NavTileMesh&) = delete;
  NavTileMesh& operator=(const NavTileMesh&) = delete;

  // Builds every tile from the surfaces and the baked obstacles. False (and no mesh) when
  // nothing is walkable or the level cannot be built.
  bool Build(const NavBuildSettings& settings, const std::vector<NavBox>& surfaces,
             const std::vector<NavBox>& baked, int obstacleRoom);
  // Starts the tiles from a bake of these surfaces instead of building them: "" when it is
  // taken, else why not (and no mesh).
  std::string LoadBaked(const NavBuildSettings& settings, const std::vector<NavBox>& surfaces,
                        const NavBake& bake, int obstacleRoom);
  // The layers of every tile, in the order they were made, into `bake`.
  void Export(NavBake& bake) const;
  // Whether the tile cache can take this obstacle (it covers few enough tiles).
  bool Fits(const NavBox& obstacle) const;
  // 0 when the cache is full.
  dtObstacleRef AddObstacle(const NavBox& obstacle);
  void RemoveObstacle(dtObstacleRef ref);
  // Rebuilds the tiles touched by the obstacles added and removed since the last call, and
  // builds every tile the first time: "" when Detour took them all, else the first it refused.
  std::string Update();
  // Tiles put back from the ones built before instead of built again.
  int tilesPutBack() const;

  dtNavMesh* mesh() const;
  Vec3 boundsMin() const;
  Vec3 boundsMax() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// How far from the mesh, per axis, a point is simply projected onto it: agents are placed
// within this of their node, and a destination within it goes to the mesh right below it.
constexpr Vec3 kNearMesh{2, 4, 2};
// Polygons a path may cross; a level of 60 × 60 m has a few hundred.
constexpr int kMaxPathPolys = 512;

inline const float* Raw(const Vec3& v) {
  return &v.x;
}
inline float* Raw(Vec3& v) {
  return &v.x;
}
inline Vec3 ToVec3(const float* p) {
  return {p[0], p[1], p[2]};
}

// The service's record of one enabled agent.
struct AgentSim {
  static constexpr int kMaxCorners = 32;

  NavAgent* agent = nullptr;
  dtPathCorridor corridor;
  Vec3 written;         // where the service last put the node
  bool placed = false;  // the corridor stands on a polygon of the current mesh
  // The straight path ahead, as the last update left it; stale after a move of the node by
  // someone else, a new path or a rebuild.
  bool cornersValid = false;
  int cornerCount = 0;
  float corners[kMaxCorners * 3] = {};
  unsigned char cornerFlags[kMaxCorners] = {};
  dtPolyRef cornerPolys[kMaxCorners] = {};
  Vec3 wanted;     // this update's steering velocity
  Vec3 restingAt;  // where it last arrived

  // As new for another agent; the corridor keeps its room and is set when the agent is placed.
  void Clear() {
    agent = nullptr;
    written = wanted = restingAt = Vec3{};
    placed = cornersValid = false;
    cornerCount = 0;
  }
};

// A surface or obstacle as the mesh took it in: its box as it was read then, and the
// cache's record of it when it is an obstacle marked on the tiles.
struct BuiltVolume {
  uint64_t creation = 0;
  bool cutsOut = false;
  NavBox box;
  dtObstacleRef obstacle = 0;  // 0 for a surface or a baked obstacle
};

// The key of a bake: the build settings and every box, in order, with what it is.
uint64_t BakeKey(const NavBuildSettings& settings, const std::vector<BuiltVolume>& volumes);

struct NavMeshWorld::Impl {
  explicit Impl(World& world);

  World& world;

  NavBuildSettings settings;
  std::vector<NavVolume*> volumes;  // surfaces and obstacles switched on
  // Switched on since the mesh last looked: their boxes are read at the next build. A box the
  // mesh already has is kept as it was read, so a tower in the middle of a scale punch while
  // another one falls keeps the size it stood at.
  std::vector<const NavVolume*> fresh;
  bool rereadAll = false;  // MarkDirty: read every box again
  std::vector<std::unique_ptr<AgentSim>> agents;
  std::vector<std::unique_ptr<AgentSim>> spareAgents;  // of agents switched off, for the next
  bool dirty = false;
  int builds = 0;
  std::unique_ptr<NavTileMesh> tiles;
  NavMeshPtr single;          // the mesh of a level with a ramp
  dtNavMesh* mesh = nullptr;  // one of the two; none when nothing is walkable
  NavQueryPtr query;
  dtQueryFilter filter;
  Vec3 boundsMin, boundsMax;
  std::vector<BuiltVolume> built;  // what the mesh stands for, in creation order
  // The mesh was kept from the scene before: its volumes are other objects, and it is taken
  // again when the new scene asks for the same boxes (a level loaded again builds nothing).
  bool carried = false;
  // Two volumes stand for the same box; objects count too unless the mesh was carried over.
  bool Matches(const BuiltVolume& builtOne, const BuiltVolume& wantedOne) const;
  std::vector<BuiltVolume> wanted;
  std::vector<char> matched;
  // Meshes of tiles left for another level, most recent last: a level played again takes its
  // own back as a carried mesh, and only its obstacles change.
  struct Stashed {
    std::unique_ptr<NavTileMesh> tiles;
    NavQueryPtr query;
    Vec3 boundsMin, boundsMax;
    std::vector<BuiltVolume> built;
    std::vector<uint16_t> bakedAt;
    std::string bakeFile;
    uint64_t bakeKey = 0;
  };
  static constexpr size_t kStashedMeshes = 4;
  std::vector<Stashed> stashed;
  // An obstacle update that failed after changing the cache: that mesh is not kept.
  bool obstaclesSpoiled = false;
  // Bakes: the scene's first full build looks for one made from the same boxes.
  bool useBakes = true;
  bool lookForBake = true;
  std::string bakeFile;           // where the mesh came from; empty: built here
  uint64_t bakeKey = 0;           // of the boxes of the last full build of tiles
  std::vector<uint16_t> bakedAt;  // its obstacles cut into the layers, as places in `built`
  std::vector<dtPolyRef> pathScratch;
  std::vector<dtPolyRef> reachScratch;
  std::vector<std::pair<int64_t, int>> grid;  // (cell, agent slot) of every placed agent
  // Kept between frames, so that a steady frame grows no list.
  std::vector<int> movers, near;
  std::vector<size_t> addedScratch;
  std::vector<dtObstacleRef> refsScratch;

  // --- the mesh (nav_mesh_world.cpp) ---
  void EnsureMesh();
  // The volumes as the mesh should stand for them, into `wanted`.
  void GatherWanted();
  // Changes only the obstacles of the cache; false when the surfaces or baked obstacles differ.
  bool UpdateObstacles();
  void Rebuild();
  // A new scene that does not fit the carried mesh: the carried one is stashed, and a stashed
  // one the scene fits is taken instead (true), its obstacles brought up to date.
  bool TakeStashed();
  Stashed Stash();
  void Unstash(Stashed& from);
  void BuildSingle(const std::vector<NavBox>& surfaceBoxes);
  // Starts `next` from the bake in the content folder made from these boxes; false when there
  // is none (or it is refused, with a log line).
  bool LoadBake(uint64_t key, const std::vector<NavBox>& surfaceBoxes, int obstacleRoom,
                NavTileMesh& next);
  void FreeMesh();
  // Every agent stands again where its node is, and walks its path anew.
  void ReplaceAgents();
  // Recast lays its polygons one cell height above the voxels' tops; points handed out are
  // lowered by that, so a node stands on the authored surface.
  Vec3 ToWorld(Vec3 onMesh) const {
    onMesh.y -= settings.cellHeight;
    return onMesh;
  }
  // The nearest polygon to `point`: first close by, then anywhere on the mesh when `anywhere`.
  dtPolyRef Nearest(const Vec3& point, const Vec3& halfExtents, bool anywhere, Vec3& onMesh) const;
  // The polygons from `startRef` to the reachable point nearest to `destination` into
  // pathScratch; their count (0 when there is none), and that point in `end`.
  int PathTo(dtPolyRef startRef, const Vec3& start, const Vec3& destination, Vec3& end);

  // --- agents (nav_agent_motion.cpp) ---
  // Puts the agent on the mesh where its node stands and moves the node there.
  bool Place(AgentSim& sim);
  // Works out the path to the agent's destination; may arrive at once.
  void Plan(AgentSim& sim);
  void Arrive(AgentSim& sim, float remaining);
  void DropPath(AgentSim& sim);
  // Reads a move of the node made by someone else since the last update.
  void FollowNode(AgentSim& sim);
  bool UpdateCorners(AgentSim& sim);
  bool OnLastLeg(const AgentSim& sim) const;
  Vec3 NextCorner(const AgentSim& sim) const;
  float Remaining(const AgentSim& sim) const;
  void Steer(AgentSim& sim, const std::vector<int>& neighbours);
  void Move(AgentSim& sim, float dt);
  void Advance(float dt);
};

}  // namespace kale
