// A small navigation scene built in code: boxes of ground, boxes cut out, agents, and a clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_surface.h"
#include "engine/world.h"

namespace kale::test {

constexpr double kFrame = 1.0 / 60;

class NavScene : public ::testing::Test {
 protected:
  World world;

  NavMeshWorld& nav() { return world.GetService<NavMeshWorld>(); }

  // A walkable box whose top face is centred on `centreOfTop`.
  NavSurface& Ground(const Vec3& centreOfTop, const Vec3& size,
                     const std::string& name = "Ground") {
    GameObject& o = world.CreateObject(name);
    o.node().SetPosition(centreOfTop - Vec3{0, size.y / 2, 0});
    NavSurface& s = o.AddComponent<NavSurface>();
    s.size = size;
    return s;
  }

  NavObstacle& Block(const Vec3& centre, const Vec3& size) {
    GameObject& o = world.CreateObject("Block");
    o.node().SetPosition(centre);
    NavObstacle& b = o.AddComponent<NavObstacle>();
    b.size = size;
    return b;
  }

  NavAgent& Agent(const Vec3& at, const std::string& name = "Agent") {
    GameObject& o = world.CreateObject(name);
    o.node().SetPosition(at);
    return o.AddComponent<NavAgent>();
  }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i)
      world.Tick(kFrame);
  }

  // Ticks until the agent has no path and none pending, at most `seconds`; false on time-out.
  bool WalkUntilArrived(NavAgent& agent, double seconds = 30) {
    for (int i = 0; i < int(seconds / kFrame); ++i) {
      world.Tick(kFrame);
      if (!agent.hasPath() && !agent.pathPending()) return true;
    }
    return false;
  }

  static Vec3 PositionOf(const NavAgent& agent) { return agent.node().position(); }
};

// The arrival test that the computer-driven builders make each frame.
inline bool ArrivalTest(const NavAgent& a) {
  return !a.pathPending() && a.remainingDistance() <= a.stoppingDistance &&
         (!a.hasPath() || a.velocity().SqrLength() == 0);
}

inline float FlatDistance(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace kale::test
