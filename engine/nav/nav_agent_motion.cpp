// How agents walk: placement on the mesh, paths, steering with arrival braking, keeping apart
// from each other, and following the walkable surface.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/log.h"
#include "engine/nav/nav_internal.h"
#include "engine/object.h"

namespace kale {

namespace {

// Within a millimetre of the stopping point counts as there.
constexpr float kArriveSlack = 1e-3f;
// A move of the node by someone else shorter than a millimetre is rounding, longer than a
// metre a teleport (the agent is put on the mesh again and finds its path anew); in between
// the agent slides along the mesh to follow it.
constexpr float kMovedSq = 1e-6f;
constexpr float kFollowLimit = 1.0f;
// An agent that has arrived and is then carried this far takes its old destination as new.
constexpr float kRestDrift = 0.25f;
// Agents begin to give way when closer than this many times the sum of their radii; agents
// on different floors ignore each other.
constexpr float kPersonalSpace = 1.5f;
constexpr float kMaxHeightGap = 2.0f;
// Seconds ahead that agents see each other coming.
constexpr float kLookAhead = 1.0f;
// How far ahead a straight shortcut to the corner after the next one is looked for.
constexpr float kShortcutRange = 30.0f;

Vec3 Flat(Vec3 v) {
  v.y = 0;
  return v;
}

float FlatDistance(const Vec3& a, const Vec3& b) {
  return Flat(a - b).Length();
}

// The right hand of someone walking along `dir` (left-handed, y up).
Vec3 RightOf(const Vec3& dir) {
  return {dir.z, 0, -dir.x};
}

std::string Text(const Vec3& v) {
  return Concat("(", v.x, ", ", v.y, ", ", v.z, ")");
}

// Turns the node about world up towards `heading`, by at most `maxDegrees`; any tilt stays.
void TurnTowards(Node& node, const Vec3& heading, float maxDegrees) {
  Vec3 want = Flat(heading);
  if (want.SqrLength() < 1e-8f || maxDegrees <= 0) return;
  Vec3 facing = Flat(node.forward());
  if (facing.SqrLength() < 1e-8f) return;
  float delta = std::remainder(
      (std::atan2(want.x, want.z) - std::atan2(facing.x, facing.z)) * kRadToDeg, 360.0f);
  delta = std::clamp(delta, -maxDegrees, maxDegrees);
  node.SetRotation(Quat::AngleAxis(delta, Vec3::Up()) * node.rotation());
}

float StopDistance(const NavAgent& agent) {
  return std::max(agent.stoppingDistance, 0.0f);
}

int64_t CellKey(int cx, int cz) {
  return (int64_t(cx) << 32) ^ int64_t(uint32_t(cz));
}

}  // namespace

bool NavMeshWorld::Impl::Place(AgentSim& sim) {
  NavAgent& agent = *sim.agent;
  AgentStatus& st = NavAgentAccess::Of(agent);
  Vec3 at = agent.node().position();
  Vec3 onMesh;
  dtPolyRef ref = Nearest(at, kNearMesh, false, onMesh);
  sim.cornersValid = false;
  if (!ref) {
    sim.placed = false;
    sim.written = at;
    DropPath(sim);
    st.onMesh = false;
    // Said once; the agent tries again when its node is moved or the mesh rebuilt.
    if (!st.placementFailed)
      LogWarning("NavAgent on \"", agent.gameObject().Path(), "\" ",
                 mesh ? "is not near the navigation mesh at " + Text(at)
                      : std::string("has no navigation mesh to stand on"));
    st.placementFailed = true;
    return false;
  }
  sim.corridor.reset(ref, Raw(onMesh));
  sim.placed = true;
  st.onMesh = true;
  st.placementFailed = false;
  agent.node().SetPosition(ToWorld(onMesh));
  sim.written = ToWorld(onMesh);
  return true;
}

void NavMeshWorld::Impl::DropPath(AgentSim& sim) {
  AgentStatus& st = NavAgentAccess::Of(*sim.agent);
  st.hasPath = false;
  st.pending = false;
  st.hasDestination = false;
  st.velocity = Vec3::Zero();
  st.remaining = 0;
  sim.cornersValid = false;
}

void NavMeshWorld::Impl::Arrive(AgentSim& sim, float remaining) {
  AgentStatus& st = NavAgentAccess::Of(*sim.agent);
  st.hasPath = false;
  st.pending = false;
  st.velocity = Vec3::Zero();
  st.remaining = std::min(remaining, StopDistance(*sim.agent));
  sim.corridor.reset(sim.corridor.getFirstPoly(), sim.corridor.getPos());
  sim.cornersValid = false;
  sim.restingAt = ToVec3(sim.corridor.getPos());
}

void NavMeshWorld::Impl::Plan(AgentSim& sim) {
  AgentStatus& st = NavAgentAccess::Of(*sim.agent);
  st.pending = false;
  if (!sim.placed || !st.hasDestination) {
    DropPath(sim);
    return;
  }
  Vec3 end;
  Vec3 start = ToVec3(sim.corridor.getPos());
  int count = PathTo(sim.corridor.getFirstPoly(), start, st.destination, end);
  if (count == 0) {
    DropPath(sim);
    return;
  }
  sim.corridor.setCorridor(Raw(end), pathScratch.data(), count);
  st.hasPath = true;
  sim.cornersValid = false;
  UpdateCorners(sim);
  st.remaining = Remaining(sim);
  if (st.remaining <= StopDistance(*sim.agent) + kArriveSlack) Arrive(sim, st.remaining);
}

void NavMeshWorld::Impl::FollowNode(AgentSim& sim) {
  NavAgent& agent = *sim.agent;
  AgentStatus& st = NavAgentAccess::Of(agent);
  Vec3 now = agent.node().position();
  Vec3 moved = Flat(now - sim.written);
  if (moved.SqrLength() <= kMovedSq) return;
  sim.written = now;
  sim.cornersValid = false;
  if (moved.Length() <= kFollowLimit) {
    sim.corridor.movePosition(Raw(now), query.get(), &filter);
  } else {
    if (!Place(sim)) return;
    if (st.hasPath) Plan(sim);
  }
  if (!st.hasPath && st.hasDestination &&
      Flat(ToVec3(sim.corridor.getPos()) - sim.restingAt).Length() > kRestDrift)
    st.hasDestination = false;
}

bool NavMeshWorld::Impl::UpdateCorners(AgentSim& sim) {
  sim.cornerCount = sim.corridor.findCorners(sim.corners, sim.cornerFlags, sim.cornerPolys,
                                             AgentSim::kMaxCorners, query.get(), &filter);
  // A corner beyond the next one in plain sight: the path goes straight there (the mesh's
  // tiles can leave a bend at a tile corner that the way does not need).
  if (sim.cornerCount >= 2) {
    sim.corridor.optimizePathVisibility(&sim.corners[3], kShortcutRange, query.get(), &filter);
    sim.cornerCount = sim.corridor.findCorners(sim.corners, sim.cornerFlags, sim.cornerPolys,
                                               AgentSim::kMaxCorners, query.get(), &filter);
  }
  sim.cornersValid = true;
  return sim.cornerCount > 0;
}

bool NavMeshWorld::Impl::OnLastLeg(const AgentSim& sim) const {
  return sim.cornerCount == 0 ||
         (sim.cornerCount == 1 && (sim.cornerFlags[0] & DT_STRAIGHTPATH_END));
}

Vec3 NavMeshWorld::Impl::NextCorner(const AgentSim& sim) const {
  return sim.cornerCount ? ToVec3(sim.corners) : ToVec3(sim.corridor.getTarget());
}

float NavMeshWorld::Impl::Remaining(const AgentSim& sim) const {
  Vec3 at = ToVec3(sim.corridor.getPos());
  Vec3 target = ToVec3(sim.corridor.getTarget());
  if (sim.cornerCount == 0) return Distance(at, target);
  float sum = 0;
  for (int i = 0; i < sim.cornerCount; ++i) {
    Vec3 c = ToVec3(&sim.corners[i * 3]);
    sum += Distance(at, c);
    at = c;
  }
  // A path with more corners than are kept: the rest is at least the straight line.
  if (!(sim.cornerFlags[sim.cornerCount - 1] & DT_STRAIGHTPATH_END)) sum += Distance(at, target);
  return sum;
}

void NavMeshWorld::Impl::Steer(AgentSim& sim, const std::vector<int>& neighbours) {
  NavAgent& agent = *sim.agent;
  AgentStatus& st = NavAgentAccess::Of(agent);
  Vec3 pos = ToVec3(sim.corridor.getPos());
  float speed = std::max(agent.speed, 0.0f);
  float brake = std::max(st.remaining - StopDistance(agent), 0.0f);
  Vec3 dir = Flat(NextCorner(sim) - pos).Normalized();
  // Full speed until the braking distance, then slowing so as to stop on the stopping point.
  float cruise = std::min(speed, std::sqrt(2 * std::max(agent.acceleration, 0.0f) * brake));
  Vec3 wanted = dir * cruise;

  float ownRadius = std::max(agent.radius, 0.0f);
  Vec3 goal = ToVec3(sim.corridor.getTarget());
  Vec3 apart;
  for (int j : neighbours) {
    const AgentSim& other = *agents[size_t(j)];
    if (&other == &sim) continue;
    Vec3 otherPos = ToVec3(other.corridor.getPos());
    if (std::abs(otherPos.y - pos.y) > kMaxHeightGap) continue;
    float reach = (ownRadius + std::max(other.agent->radius, 0.0f)) * kPersonalSpace;
    if (reach <= 0) continue;
    // Someone standing on its goal cannot be walked round; it walks up to them instead.
    if (FlatDistance(otherPos, goal) < reach) continue;
    Vec3 now = Flat(pos - otherPos);
    // Where the two will be nearest, looking a little ahead at their present velocities.
    Vec3 closing = Flat(st.velocity - NavAgentAccess::Of(*other.agent).velocity);
    float t = closing.SqrLength() > 1e-8f
                  ? std::clamp(-Dot(now, closing) / closing.SqrLength(), 0.0f, kLookAhead)
                  : 0.0f;
    Vec3 nearest = now + closing * t;
    float dist = nearest.Length();
    if (dist >= reach) continue;
    // Heading straight for each other (or on one spot), each steps to its own right.
    Vec3 away = dist > 1e-3f ? nearest / dist : RightOf(dir);
    apart += away * ((reach - dist) / reach);
  }
  if (apart.SqrLength() > 0) {
    // Giving way fades out over the last stretch, so that an agent whose destination is
    // crowded still gets there.
    float fade = std::clamp(brake / std::max(2 * ownRadius, 0.1f), 0.0f, 1.0f);
    Vec3 push = apart * (speed * fade);
    // Meeting someone head on, both step to their right and pass.
    if (Dot(apart.Normalized(), dir) < -0.7f) push += RightOf(dir) * (push.Length() * 0.7f);
    wanted += push;
  }
  if (wanted.Length() > speed) wanted = wanted.Normalized() * speed;
  sim.wanted = wanted;
}

void NavMeshWorld::Impl::Move(AgentSim& sim, float dt) {
  NavAgent& agent = *sim.agent;
  AgentStatus& st = NavAgentAccess::Of(agent);
  Node& node = agent.node();
  float stop = StopDistance(agent);
  Vec3 velocity = st.velocity;
  Vec3 change = sim.wanted - velocity;
  float maxChange = std::max(agent.acceleration, 0.0f) * dt;
  if (change.Length() > maxChange) change = change.Normalized() * maxChange;
  velocity += change;

  Vec3 pos = ToVec3(sim.corridor.getPos());
  float brake = st.remaining - stop;
  if (OnLastLeg(sim) && velocity.Length() * dt >= brake) {
    // This step reaches the stopping point: stop exactly on it.
    Vec3 end = NextCorner(sim);
    float left = Distance(pos, end);
    Vec3 target = stop <= 0 || left <= 1e-6f ? end : pos + (end - pos) * (brake / left);
    sim.corridor.movePosition(Raw(target), query.get(), &filter);
    Vec3 at = ToVec3(sim.corridor.getPos());
    node.SetPosition(ToWorld(at));
    sim.written = ToWorld(at);
    TurnTowards(node, velocity, agent.angularSpeed * dt);
    Arrive(sim, Distance(at, end));
    return;
  }
  sim.corridor.movePosition(Raw(pos + velocity * dt), query.get(), &filter);
  Vec3 at = ToVec3(sim.corridor.getPos());
  node.SetPosition(ToWorld(at));
  sim.written = ToWorld(at);
  // What the mesh let it walk (it slides along edges) is its velocity from now on.
  st.velocity = Flat(at - pos) / dt;
  TurnTowards(node, velocity, agent.angularSpeed * dt);
  UpdateCorners(sim);
  st.remaining = Remaining(sim);
  if (st.remaining <= stop + kArriveSlack) Arrive(sim, st.remaining);
}

void NavMeshWorld::Impl::Advance(float dt) {
  // Bring every agent up to date: placed, following outside moves, paths worked out.
  for (auto& ptr : agents) {
    AgentSim& sim = *ptr;
    AgentStatus& st = NavAgentAccess::Of(*sim.agent);
    if (!sim.placed) {
      bool moved = Flat(sim.agent->node().position() - sim.written).SqrLength() > kMovedSq;
      if ((st.placementFailed && !moved) || !Place(sim)) continue;
    }
    FollowNode(sim);
    if (!sim.placed) continue;
    if (st.pending) Plan(sim);
    if (st.hasPath && !sim.cornersValid) {
      UpdateCorners(sim);
      st.remaining = Remaining(sim);
      if (st.remaining <= StopDistance(*sim.agent) + kArriveSlack) Arrive(sim, st.remaining);
    }
  }
  if (dt <= 0) return;

  // Neighbours come from a grid of cells sorted by cell and then by slot, read in a fixed
  // order, so that every run adds up the same pushes in the same order.
  float maxRadius = 0;
  for (auto& ptr : agents)
    maxRadius = std::max(maxRadius, ptr->agent->radius);
  float cell = std::max(1.0f, 2 * kPersonalSpace * maxRadius);
  grid.clear();
  for (size_t i = 0; i < agents.size(); ++i) {
    if (!agents[i]->placed) continue;
    const float* p = agents[i]->corridor.getPos();
    grid.push_back({CellKey(int(std::floor(p[0] / cell)), int(std::floor(p[2] / cell))), int(i)});
  }
  std::sort(grid.begin(), grid.end());

  movers.clear();
  for (size_t i = 0; i < agents.size(); ++i) {
    AgentSim& sim = *agents[i];
    if (!sim.placed || !NavAgentAccess::Of(*sim.agent).hasPath) continue;
    movers.push_back(int(i));
    const float* p = sim.corridor.getPos();
    int cx = int(std::floor(p[0] / cell)), cz = int(std::floor(p[2] / cell));
    near.clear();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) {
        int64_t key = CellKey(cx + dx, cz + dz);
        auto it = std::lower_bound(grid.begin(), grid.end(), std::pair<int64_t, int>{key, -1});
        for (; it != grid.end() && it->first == key; ++it)
          near.push_back(it->second);
      }
    Steer(sim, near);
  }
  for (int i : movers)
    Move(*agents[size_t(i)], dt);
}

}  // namespace kale
