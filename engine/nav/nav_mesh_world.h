// The navigation service: Recast builds the walkable mesh from the enabled NavSurface boxes
// minus the NavObstacle boxes, and Detour walks every enabled NavAgent along its path in the
// world's navigation advance (after the physics steps, before the frame steps).
//
// The mesh is brought up to date lazily: any surface or obstacle switched on, off or destroyed
// marks it out of date, and before the next agent update or query the tiles under a changed
// obstacle are rebuilt (a changed surface builds the whole mesh; a tower switched off and on
// again where it stood changes nothing), so a whole level copied in one call builds once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/world.h"

namespace kale {

class NavAgent;
class NavVolume;

// The fixed build settings of every level (engine/nav/README.md says why).
struct NavBuildSettings {
  float cellSize = 1.0f / 6;  // horizontal voxel, a third of the agent radius
  float cellHeight = 0.05f;
  float agentRadius = 0.5f;  // the mesh keeps this clear of walls, edges and obstacles
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.0f;  // degrees
};

class NavMeshWorld : public Service {
 public:
  explicit NavMeshWorld(World& world);
  ~NavMeshWorld() override;
  NavMeshWorld(const NavMeshWorld&) = delete;
  NavMeshWorld& operator=(const NavMeshWorld&) = delete;

  const NavBuildSettings& buildSettings() const;
  // Whether there is a mesh, building it first if a surface or obstacle changed.
  bool hasMesh();
  // How many times the mesh has been built whole or had obstacles changed (an empty level
  // counts too; a change that leaves the same boxes does not).
  int buildCount() const;
  // Tiles of the current mesh put back as they were built before, for obstacles standing as
  // they stood then (a tower come down, or grown again where it stood), instead of built.
  int tilesPutBack() const;
  // Reads every box again before the next agent update or query; for code that moved surfaces
  // or obstacles.
  void MarkDirty();
  // The nearest point of the mesh no farther than `maxDistance` from `point`.
  std::optional<Vec3> SamplePosition(const Vec3& point, float maxDistance);
  // The corners of the shortest walk from the mesh near `from` to the nearest reachable point
  // to `to`, both ends included; empty when `from` is not near the mesh.
  std::vector<Vec3> FindPath(const Vec3& from, const Vec3& to);

  // A scene's first mesh is loaded from a bake in the content folder's nav/ when one was made
  // from the same boxes (by default); false builds it at run time.
  void SetUseBakes(bool use);
  // The bake file the mesh was loaded from; empty when it was built at run time.
  const std::string& bakeFile() const;
  // The mesh's bake, as a content/nav/ file holds it: the layers of its last full build and
  // the key of the boxes that build was made from. Empty, with `why`, when there is none to
  // make (nothing walkable, or a level with a ramp, which is always built at run time).
  std::vector<uint8_t> Bake(std::string& why);

  void NavigationAdvance(float dt) override;
  void OnSceneCleared() override;

  // Called by the navigation components as they are switched on and off.
  void AddVolume(NavVolume& volume);
  void RemoveVolume(NavVolume& volume);
  void AddAgent(NavAgent& agent);
  void RemoveAgent(NavAgent& agent);

  struct Impl;  // the Recast and Detour side, opaque outside engine/nav

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kale
