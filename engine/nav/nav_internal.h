// Private to engine/nav: the Recast and Detour side of the navigation service. No public
// header includes this file, so game code never sees a library type.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/nav/nav_agent.h"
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

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct NavQueryDeleter {
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;
using NavQueryPtr = std::unique_ptr<dtNavMeshQuery, NavQueryDeleter>;

struct NavMeshBuild {
  NavMeshPtr mesh;  // none when nothing is walkable
  Vec3 boundsMin, boundsMax;
};
// Rasterises the surfaces, cuts the obstacles out, erodes by the agent radius and bakes one
// Detour tile. The same boxes in the same order always give the same mesh.
NavMeshBuild BuildNavMesh(const NavBuildSettings& settings, const std::vector<NavBox>& surfaces,
                          const std::vector<NavBox>& obstacles);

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
};

struct NavMeshWorld::Impl {
  Impl();

  NavBuildSettings settings;
  std::vector<NavVolume*> volumes;  // surfaces and obstacles
  std::vector<std::unique_ptr<AgentSim>> agents;
  bool dirty = false;
  int builds = 0;
  NavMeshPtr mesh;
  NavQueryPtr query;
  dtQueryFilter filter;
  Vec3 boundsMin, boundsMax;
  std::vector<dtPolyRef> pathScratch;
  std::vector<dtPolyRef> reachScratch;
  std::vector<std::pair<int64_t, int>> grid;  // (cell, agent slot) of every placed agent

  // --- the mesh (nav_mesh_world.cpp) ---
  void EnsureMesh();
  void Rebuild();
  void FreeMesh();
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
