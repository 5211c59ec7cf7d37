#include "engine/nav/nav_mesh_world.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_volume.h"

namespace kale {

namespace {
// Polygons one search may visit.
constexpr int kMaxSearchNodes = 8192;
}  // namespace

NavMeshWorld::Impl::Impl(World& w) : world(w) {
  filter.setIncludeFlags(0xffff);
  filter.setExcludeFlags(0);
  volumes.reserve(256);
  fresh.reserve(256);
  agents.reserve(256);
  spareAgents.reserve(256);
  grid.reserve(256);
  movers.reserve(256);
  near.reserve(256);
  pathScratch.reserve(kMaxPathPolys);
  // A few agents' records made now: the builders' agents, switched on and off all match long.
  for (int i = 0; i < 8; ++i) {
    spareAgents.push_back(std::make_unique<AgentSim>());
    spareAgents.back()->corridor.init(kMaxPathPolys);
  }
}

NavMeshWorld::NavMeshWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}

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

int NavMeshWorld::tilesPutBack() const {
  return impl_->tiles ? impl_->tiles->tilesPutBack() : 0;
}

int NavMeshWorld::buildCount() const {
  return impl_->builds;
}

void NavMeshWorld::MarkDirty() {
  impl_->dirty = true;
  impl_->rereadAll = true;
}

void NavMeshWorld::AddVolume(NavVolume& volume) {
  auto& v = impl_->volumes;
  if (std::find(v.begin(), v.end(), &volume) != v.end()) return;
  v.push_back(&volume);
  impl_->fresh.push_back(&volume);
  impl_->dirty = true;
}

void NavMeshWorld::RemoveVolume(NavVolume& volume) {
  if (std::erase(impl_->volumes, &volume)) impl_->dirty = true;
  std::erase(impl_->fresh, &volume);
}

void NavMeshWorld::AddAgent(NavAgent& agent) {
  AgentStatus& st = NavAgentAccess::Of(agent);
  if (st.slot >= 0) return;
  st = {};
  std::unique_ptr<AgentSim> sim;
  if (impl_->spareAgents.empty()) {
    sim = std::make_unique<AgentSim>();
    sim->corridor.init(kMaxPathPolys);
  } else {
    sim = std::move(impl_->spareAgents.back());
    impl_->spareAgents.pop_back();
    sim->Clear();
  }
  sim->agent = &agent;
  sim->written = agent.node().position();
  st.slot = int(impl_->agents.size());
  impl_->agents.push_back(std::move(sim));
  // The lists of each update grow here, where an agent joins, not in a later steady frame.
  size_t count = impl_->agents.size();
  impl_->grid.reserve(count);
  impl_->movers.reserve(count);
  impl_->near.reserve(count);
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
  impl_->spareAgents.push_back(std::move(agents[size_t(slot)]));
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
  for (auto& sim : impl_->agents)
    impl_->spareAgents.push_back(std::move(sim));
  impl_->agents.clear();
  impl_->volumes.clear();
  impl_->fresh.clear();
  // The mesh stays for the next scene, which most often is the same level again; the next
  // look at the mesh either takes it or builds anew.
  impl_->carried = impl_->mesh != nullptr;
  impl_->dirty = impl_->carried;
  impl_->rereadAll = false;
  impl_->lookForBake = true;
}

void NavMeshWorld::SetUseBakes(bool use) {
  impl_->useBakes = use;
}

const std::string& NavMeshWorld::bakeFile() const {
  return impl_->bakeFile;
}

std::vector<uint8_t> NavMeshWorld::Bake(std::string& why) {
  impl_->EnsureMesh();
  Impl& m = *impl_;
  if (!m.mesh) {
    why = "nothing is walkable";
    return {};
  }
  if (!m.tiles) {
    why = "a level with a tilted surface is built at run time";
    return {};
  }
  NavBake bake;
  bake.key = m.bakeKey;
  bake.bakedObstacles = m.bakedAt;
  m.tiles->Export(bake);
  return EncodeNavBake(bake);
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
  if (!dirty) return;
  dirty = false;
  GatherWanted();
  bool newScene = carried;
  obstaclesSpoiled = false;
  if (UpdateObstacles()) return;
  if (newScene && TakeStashed()) return;
  Rebuild();
}

NavMeshWorld::Impl::Stashed NavMeshWorld::Impl::Stash() {
  Stashed s;
  s.tiles = std::move(tiles);
  s.query = std::move(query);
  s.boundsMin = boundsMin;
  s.boundsMax = boundsMax;
  s.built.swap(built);
  s.bakedAt.swap(bakedAt);
  s.bakeFile.swap(bakeFile);
  s.bakeKey = bakeKey;
  mesh = nullptr;
  built.clear();
  bakedAt.clear();
  bakeFile.clear();
  return s;
}

void NavMeshWorld::Impl::Unstash(Stashed& from) {
  tiles = std::move(from.tiles);
  query = std::move(from.query);
  mesh = tiles->mesh();
  boundsMin = from.boundsMin;
  boundsMax = from.boundsMax;
  built.swap(from.built);
  bakedAt.swap(from.bakedAt);
  bakeFile.swap(from.bakeFile);
  bakeKey = from.bakeKey;
}

bool NavMeshWorld::Impl::TakeStashed() {
  if (!tiles || single) return false;
  // A carried mesh whose own update failed after changing its cache no longer stands for the
  // boxes it lists: it goes rather than waits for another visit.
  bool keepLeaving = !obstaclesSpoiled;
  Stashed leaving = Stash();
  bool taken = false;
  for (size_t i = stashed.size(); i-- > 0 && !taken;) {
    Unstash(stashed[i]);
    carried = true;
    matched.assign(built.size(), 0);
    obstaclesSpoiled = false;
    taken = UpdateObstacles();
    if (taken || obstaclesSpoiled) {
      if (!taken) FreeMesh();
      stashed.erase(stashed.begin() + std::ptrdiff_t(i));
    } else {
      stashed[i] = Stash();
    }
  }
  if (keepLeaving) {
    if (stashed.size() >= kStashedMeshes) stashed.erase(stashed.begin());
    stashed.push_back(std::move(leaving));
  }
  if (!taken) carried = false;
  return taken;
}

namespace {
bool SameBox(const NavBox& a, const NavBox& b) {
  if (!(a.center == b.center)) return false;
  for (int k = 0; k < 3; ++k)
    if (!(a.axes[k] == b.axes[k])) return false;
  return true;
}
}  // namespace

bool NavMeshWorld::Impl::Matches(const BuiltVolume& a, const BuiltVolume& b) const {
  return (carried || a.creation == b.creation) && a.cutsOut == b.cutsOut && SameBox(a.box, b.box);
}

void NavMeshWorld::Impl::GatherWanted() {
  // The same objects give the same mesh whatever order they were switched on in.
  std::sort(volumes.begin(), volumes.end(), [](const NavVolume* a, const NavVolume* b) {
    return a->gameObject().creationIndex() < b->gameObject().creationIndex();
  });
  wanted.clear();
  matched.assign(built.size(), 0);
  for (const NavVolume* v : volumes) {
    BuiltVolume w;
    w.creation = v->gameObject().creationIndex();
    w.cutsOut = v->cutsOut();
    bool known = false;
    if (!rereadAll && std::find(fresh.begin(), fresh.end(), v) == fresh.end()) {
      // Its box as the mesh took it in: the first unmatched one of the same object and kind.
      for (size_t i = 0; i < built.size(); ++i) {
        if (matched[i] || built[i].creation != w.creation || built[i].cutsOut != w.cutsOut)
          continue;
        w.box = built[i].box;
        matched[i] = 1;
        known = true;
        break;
      }
    }
    if (!known) w.box = BoxOf(v->node(), v->size);
    wanted.push_back(w);
  }
  fresh.clear();
  rereadAll = false;
}

bool NavMeshWorld::Impl::UpdateObstacles() {
  if (single) {
    // One tile, obstacles baked in: the same list or a full build.
    if (wanted.size() != built.size()) return false;
    for (size_t i = 0; i < wanted.size(); ++i)
      if (!Matches(built[i], wanted[i])) return false;
    if (carried) {
      // The same boxes of other objects: the mesh now stands for these.
      built.swap(wanted);
      carried = false;
      ReplaceAgents();
    }
    return true;
  }
  if (!tiles) return false;
  // Surfaces and baked obstacles: the same list as the mesh was built from, or a full build.
  std::fill(matched.begin(), matched.end(), 0);
  size_t next = 0;
  for (const BuiltVolume& w : wanted) {
    if (w.cutsOut) continue;
    while (next < built.size() && built[next].cutsOut)
      ++next;
    if (next == built.size() || !Matches(built[next], w)) return false;
    matched[next++] = 1;
  }
  for (; next < built.size(); ++next)
    if (!built[next].cutsOut) return false;
  // Each wanted obstacle takes the first unmatched built one with the same box.
  std::vector<size_t>& added = addedScratch;
  std::vector<dtObstacleRef>& refs = refsScratch;
  added.clear();
  refs.assign(wanted.size(), 0);
  for (size_t k = 0; k < wanted.size(); ++k) {
    const BuiltVolume& w = wanted[k];
    if (!w.cutsOut) continue;
    bool found = false;
    for (size_t i = 0; i < built.size(); ++i) {
      if (matched[i] || !built[i].cutsOut || !Matches(built[i], w)) continue;
      matched[i] = 1;
      refs[k] = built[i].obstacle;
      found = true;
      break;
    }
    if (found) continue;
    if (!tiles->Fits(w.box)) return false;  // it has to be baked
    added.push_back(k);
  }
  for (size_t i = 0; i < built.size(); ++i)
    if (!matched[i] && built[i].cutsOut && !built[i].obstacle) return false;  // baked, now gone
  bool changed = !added.empty();
  for (size_t i = 0; i < built.size(); ++i)
    if (!matched[i]) changed = true;
  // A tower switched off and on again in one frame, where it stood: nothing to do.
  if (!changed && !carried) return true;
  if (changed) {
    for (size_t i = 0; i < built.size(); ++i)
      if (!matched[i]) tiles->RemoveObstacle(built[i].obstacle);
    for (size_t k : added) {
      refs[k] = tiles->AddObstacle(wanted[k].box);
      if (!refs[k]) {  // the cache is full: a full build makes room
        obstaclesSpoiled = true;
        return false;
      }
    }
    tiles->Update();
    ++builds;
  }
  for (size_t k = 0; k < wanted.size(); ++k)
    wanted[k].obstacle = refs[k];
  built.swap(wanted);
  carried = false;
  ReplaceAgents();
  return true;
}

void NavMeshWorld::Impl::FreeMesh() {
  carried = false;
  bakeFile.clear();
  bakedAt.clear();
  query.reset();
  mesh = nullptr;
  tiles.reset();
  single.reset();
  built.clear();
}

void NavMeshWorld::Impl::Rebuild() {
  ++builds;
  FreeMesh();
  // Room for the level's volumes twice over, so that towers switched off and on later grow no
  // list in their frames.
  size_t room = 2 * volumes.size() + 32;
  for (auto* list : {&built, &wanted})
    list->reserve(room);
  matched.reserve(room);
  addedScratch.reserve(room);
  refsScratch.reserve(room);
  std::vector<NavBox> surfaceBoxes, bakedBoxes;
  auto next = std::make_unique<NavTileMesh>();
  for (const BuiltVolume& w : wanted)
    if (!w.cutsOut) surfaceBoxes.push_back(w.box);
  int obstacles = 0;
  for (const BuiltVolume& w : wanted)
    obstacles += w.cutsOut ? 1 : 0;
  if (!std::all_of(surfaceBoxes.begin(), surfaceBoxes.end(), IsSquare)) {
    lookForBake = false;
    BuildSingle(surfaceBoxes);
    return;
  }
  // Room for every obstacle twice over: towers come and go, and each keeps a slot while its
  // removal is under way.
  const int obstacleRoom = 2 * obstacles + 32;
  bakeKey = BakeKey(settings, wanted);
  std::vector<char> isBaked(wanted.size(), 0);
  bool ok = false;
  if (lookForBake && useBakes && LoadBake(bakeKey, surfaceBoxes, obstacleRoom, *next)) {
    ok = true;
    for (uint16_t k : bakedAt)
      isBaked[k] = 1;
  } else {
    ok = next->Build(settings, surfaceBoxes, {}, obstacleRoom);
    if (ok) {
      // Obstacles too large for the cache are baked into the layers: build again with them.
      for (const BuiltVolume& w : wanted)
        if (w.cutsOut && !next->Fits(w.box)) bakedBoxes.push_back(w.box);
      if (!bakedBoxes.empty()) ok = next->Build(settings, surfaceBoxes, bakedBoxes, obstacleRoom);
    }
    for (size_t k = 0; k < wanted.size(); ++k)
      if (wanted[k].cutsOut &&
          std::any_of(bakedBoxes.begin(), bakedBoxes.end(),
                      [&](const NavBox& b) { return SameBox(b, wanted[k].box); })) {
        isBaked[k] = 1;
        bakedAt.push_back(uint16_t(k));
      }
  }
  lookForBake = false;
  if (ok) {
    for (size_t k = 0; k < wanted.size(); ++k) {
      BuiltVolume& w = wanted[k];
      w.obstacle = 0;
      if (w.cutsOut && !isBaked[k]) w.obstacle = next->AddObstacle(w.box);
    }
    if (std::string refused = next->Update(); !refused.empty()) {
      if (!bakeFile.empty()) {
        // The bake read well but Detour cannot make a tile of it: build the mesh instead.
        LogError(bakeFile, ": ", refused, ": refused (./x bake makes it again)");
        LogWarning("navigation mesh: built at run time instead of from ", bakeFile);
        Rebuild();
        return;
      }
      LogError("navigation mesh: ", refused);
    }
    NavQueryPtr q(dtAllocNavMeshQuery());
    if (q && dtStatusSucceed(q->init(next->mesh(), kMaxSearchNodes))) {
      tiles = std::move(next);
      mesh = tiles->mesh();
      query = std::move(q);
      boundsMin = tiles->boundsMin();
      boundsMax = tiles->boundsMax();
      built.swap(wanted);
    } else {
      LogError("navigation mesh: Detour could not start a query on the built mesh");
    }
  }
  ReplaceAgents();
}

bool NavMeshWorld::Impl::LoadBake(uint64_t key, const std::vector<NavBox>& surfaceBoxes,
                                  int obstacleRoom, NavTileMesh& next) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(world.content().root() / "nav", ec), end; !ec && it != end;
       it.increment(ec))
    if (it->path().extension() == ".nav" && it->is_regular_file(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    uint8_t head[kNavBakeHeaderSize];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    std::string why;
    std::optional<uint64_t> fileKey = NavBakeKey(head, size_t(in.gcount()), why);
    if (!fileKey) {
      LogError(file.string(), ": ", why, ": refused (./x bake makes it again)");
      continue;
    }
    if (*fileKey != key) continue;  // another level's, or made from other boxes
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(in.tellg());
    NavBake bake;
    if (size <= 0 || size_t(size) > kMaxNavBakeBytes) {
      why = "not the size of a bake (" + std::to_string(size) + " bytes)";
    } else {
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      in.seekg(0);
      in.read(reinterpret_cast<char*>(bytes.data()), size);
      why =
          in.gcount() == size ? DecodeNavBake(bytes.data(), bytes.size(), bake) : "cannot be read";
    }
    for (uint16_t k : bake.bakedObstacles)
      if (why.empty() && (k >= wanted.size() || !wanted[k].cutsOut))
        why = "obstacle " + std::to_string(k) + " baked into the layers is not one of the scene's";
    if (why.empty()) why = next.LoadBaked(settings, surfaceBoxes, bake, obstacleRoom);
    if (!why.empty()) {
      LogError(file.string(), ": ", why, ": refused (./x bake makes it again)");
      LogWarning("navigation mesh: built at run time instead of from ", file.string());
      return false;
    }
    bakeFile = file.string();
    bakedAt = std::move(bake.bakedObstacles);
    return true;
  }
  return false;
}

void NavMeshWorld::Impl::BuildSingle(const std::vector<NavBox>& surfaceBoxes) {
  std::vector<NavBox> obstacleBoxes;
  for (const BuiltVolume& w : wanted)
    if (w.cutsOut) obstacleBoxes.push_back(w.box);
  NavMeshBuild next = BuildSingleMesh(settings, surfaceBoxes, obstacleBoxes);
  if (next.mesh) {
    NavQueryPtr q(dtAllocNavMeshQuery());
    if (q && dtStatusSucceed(q->init(next.mesh.get(), kMaxSearchNodes))) {
      single = std::move(next.mesh);
      mesh = single.get();
      query = std::move(q);
      boundsMin = next.boundsMin;
      boundsMax = next.boundsMax;
      // Kept for the comparison: the same boxes again build nothing.
      built.swap(wanted);
    } else {
      LogError("navigation mesh: Detour could not start a query on the built mesh");
    }
  }
  ReplaceAgents();
}

void NavMeshWorld::Impl::ReplaceAgents() {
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
  // In plain sight, the way is the straight line. The search alone may take a staircase of
  // tiles instead, bending at their corners: it weighs polygons by their edges' midpoints,
  // and on open ground a polygon is as large as its tile.
  float hit = 0;
  Vec3 hitNormal;
  if (dtStatusSucceed(query->raycast(startRef, Raw(start), Raw(end), &filter, &hit, Raw(hitNormal),
                                     pathScratch.data(), &count, kMaxPathPolys)) &&
      hit == FLT_MAX && count > 0 && pathScratch[size_t(count - 1)] == endRef)
    return count;
  count = 0;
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
