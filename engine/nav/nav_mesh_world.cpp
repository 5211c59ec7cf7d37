#include "engine/nav/nav_mesh_world.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_volume.h"

namespace kale {

namespace {
// Polygons one search may visit.
constexpr int kMaxSearchNodes = 8192;
}  // namespace

NavMeshWorld::Impl::Impl() {
  filter.setIncludeFlags(0xffff);
  filter.setExcludeFlags(0);
}

NavMeshWorld::NavMeshWorld(World&) : impl_(std::make_unique<Impl>()) {}

NavMeshWorld::~NavMeshWorld() {
  // Should the service go before its agents, they keep no slot of it.
  for (auto& sim : impl_->agents)
    NavAgentAccess::Of(*sim->agent) = {};
}

const NavBuildSettings& NavMeshWorld::buildSettings() const {
  return impl_->settings;
}

bool NavMeshWorld::hasMesh() {
  impl_->EnsureMesh();
  return impl_->mesh != nullptr;
}

int NavMeshWorld::buildCount() const {
  return impl_->builds;
}

void NavMeshWorld::MarkDirty() {
  impl_->dirty = true;
}

void NavMeshWorld::AddVolume(NavVolume& volume) {
  auto& v = impl_->volumes;
  if (std::find(v.begin(), v.end(), &volume) != v.end()) return;
  v.push_back(&volume);
  impl_->dirty = true;
}

void NavMeshWorld::RemoveVolume(NavVolume& volume) {
  if (std::erase(impl_->volumes, &volume)) impl_->dirty = true;
}

void NavMeshWorld::AddAgent(NavAgent& agent) {
  AgentStatus& st = NavAgentAccess::Of(agent);
  if (st.slot >= 0) return;
  st = {};
  auto sim = std::make_unique<AgentSim>();
  sim->agent = &agent;
  sim->corridor.init(kMaxPathPolys);
  sim->written = agent.node().position();
  st.slot = int(impl_->agents.size());
  impl_->agents.push_back(std::move(sim));
  // While the mesh is waiting for a rebuild (a level being copied) the agent is placed once
  // the new mesh is built, at the next agent update.
  if (!impl_->dirty && impl_->mesh) impl_->Place(*impl_->agents.back());
}

void NavMeshWorld::RemoveAgent(NavAgent& agent) {
  AgentStatus& st = NavAgentAccess::Of(agent);
  int slot = st.slot;
  if (slot < 0 || size_t(slot) >= impl_->agents.size() ||
      impl_->agents[size_t(slot)]->agent != &agent)
    return;
  st = {};
  auto& agents = impl_->agents;
  if (size_t(slot) + 1 != agents.size()) {
    agents[size_t(slot)] = std::move(agents.back());
    NavAgentAccess::Of(*agents[size_t(slot)]->agent).slot = slot;
  }
  agents.pop_back();
}

void NavMeshWorld::OnSceneCleared() {
  // Every navigation component has been switched off by now; this frees what is left.
  for (auto& sim : impl_->agents)
    NavAgentAccess::Of(*sim->agent) = {};
  impl_->agents.clear();
  impl_->volumes.clear();
  impl_->FreeMesh();
  impl_->dirty = false;
}

void NavMeshWorld::NavigationAdvance(float dt) {
  impl_->EnsureMesh();
  impl_->Advance(dt);
}

std::optional<Vec3> NavMeshWorld::SamplePosition(const Vec3& point, float maxDistance) {
  impl_->EnsureMesh();
  if (!impl_->mesh || maxDistance < 0) return std::nullopt;
  Vec3 onMesh;
  Vec3 ext{maxDistance, maxDistance, maxDistance};
  if (!impl_->Nearest(point, ext, false, onMesh)) return std::nullopt;
  onMesh = impl_->ToWorld(onMesh);
  if (Distance(point, onMesh) > maxDistance) return std::nullopt;
  return onMesh;
}

std::vector<Vec3> NavMeshWorld::FindPath(const Vec3& from, const Vec3& to) {
  std::vector<Vec3> corners;
  impl_->EnsureMesh();
  if (!impl_->mesh) return corners;
  Impl& m = *impl_;
  Vec3 start, end;
  dtPolyRef startRef = m.Nearest(from, kNearMesh, false, start);
  if (!startRef) return corners;
  int count = m.PathTo(startRef, start, to, end);
  if (count == 0) return corners;
  const std::vector<dtPolyRef>& path = m.pathScratch;
  std::vector<float> straight(size_t(kMaxPathPolys) * 3);
  int n = 0;
  m.query->findStraightPath(Raw(start), Raw(end), path.data(), count, straight.data(), nullptr,
                            nullptr, &n, kMaxPathPolys);
  for (int i = 0; i < n; ++i)
    corners.push_back(m.ToWorld(ToVec3(&straight[size_t(i) * 3])));
  return corners;
}

// --- the mesh ---

void NavMeshWorld::Impl::EnsureMesh() {
  if (dirty) Rebuild();
}

void NavMeshWorld::Impl::FreeMesh() {
  query.reset();
  mesh.reset();
}

void NavMeshWorld::Impl::Rebuild() {
  dirty = false;
  ++builds;
  // The same objects give the same mesh whatever order they were switched on in.
  std::sort(volumes.begin(), volumes.end(), [](const NavVolume* a, const NavVolume* b) {
    return a->gameObject().creationIndex() < b->gameObject().creationIndex();
  });
  std::vector<NavBox> surfaceBoxes, obstacleBoxes;
  for (NavVolume* v : volumes)
    (v->cutsOut() ? obstacleBoxes : surfaceBoxes).push_back(BoxOf(v->node(), v->size));
  FreeMesh();
  NavMeshBuild built = BuildNavMesh(settings, surfaceBoxes, obstacleBoxes);
  if (built.mesh) {
    NavQueryPtr q(dtAllocNavMeshQuery());
    if (q && dtStatusSucceed(q->init(built.mesh.get(), kMaxSearchNodes))) {
      mesh = std::move(built.mesh);
      query = std::move(q);
      boundsMin = built.boundsMin;
      boundsMax = built.boundsMax;
    } else {
      LogError("navigation mesh: Detour could not start a query on the built mesh");
    }
  }
  // Polygons of the old mesh are gone: every agent stands again where its node is, and walks
  // its path anew on the new mesh.
  for (auto& sim : agents) {
    AgentStatus& st = NavAgentAccess::Of(*sim->agent);
    bool walking = st.hasPath;
    sim->placed = false;
    sim->cornersValid = false;
    st.placementFailed = false;
    if (!Place(*sim)) continue;
    if (walking) Plan(*sim);
  }
}

dtPolyRef NavMeshWorld::Impl::Nearest(const Vec3& point, const Vec3& halfExtents, bool anywhere,
                                      Vec3& onMesh) const {
  if (!query) return 0;
  dtPolyRef ref = 0;
  query->findNearestPoly(Raw(point), Raw(halfExtents), &filter, &ref, Raw(onMesh));
  if (ref || !anywhere) return ref;
  // A box from the point that takes in the whole mesh.
  Vec3 ext;
  for (int k = 0; k < 3; ++k) {
    float p = Raw(point)[k];
    Raw(ext)[k] = std::max(std::abs(p - Raw(boundsMin)[k]), std::abs(p - Raw(boundsMax)[k])) + 1;
  }
  query->findNearestPoly(Raw(point), Raw(ext), &filter, &ref, Raw(onMesh));
  return ref;
}

int NavMeshWorld::Impl::PathTo(dtPolyRef startRef, const Vec3& start, const Vec3& destination,
                               Vec3& end) {
  pathScratch.resize(kMaxPathPolys);
  dtPolyRef endRef = Nearest(destination, kNearMesh, true, end);
  if (!endRef) return 0;
  int count = 0;
  query->findPath(startRef, endRef, Raw(start), Raw(end), &filter, pathScratch.data(), &count,
                  kMaxPathPolys);
  if (count == 0 || pathScratch[size_t(count - 1)] == endRef) return count;
  // The destination's part of the mesh cannot be reached from here: go instead to the point
  // nearest to it of every polygon that can be.
  reachScratch.resize(kMaxSearchNodes);
  int reached = 0;
  Vec3 size = boundsMax - boundsMin;
  query->findPolysAroundCircle(startRef, Raw(start), size.Length() + 1, &filter,
                               reachScratch.data(), nullptr, nullptr, &reached, kMaxSearchNodes);
  dtPolyRef best = 0;
  float bestDist = INFINITY;
  for (int i = 0; i < reached; ++i) {
    Vec3 p;
    if (dtStatusFailed(
            query->closestPointOnPoly(reachScratch[size_t(i)], Raw(destination), Raw(p), nullptr)))
      continue;
    float d = SqrDistance(p, destination);
    if (d < bestDist) {
      bestDist = d;
      best = reachScratch[size_t(i)];
      end = p;
    }
  }
  if (!best) return count;
  count = 0;
  query->findPath(startRef, best, Raw(start), Raw(end), &filter, pathScratch.data(), &count,
                  kMaxPathPolys);
  return count;
}

}  // namespace kale
