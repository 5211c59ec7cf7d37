/*
 * Holds an agent's requests and status, while NavMeshWorld does the planning and moving.
 * SetDestination only marks a path as pending; the next agent update works it out and writes the
 * result back into status_. Enabling registers the agent with the service, and disabling removes
 * it and resets the status.
 */
#include "engine/nav/nav_agent.h"

#include "engine/log.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

// True means the request was accepted, not that the target can be reached: planning drops the
// destination when it finds no path.
bool NavAgent::SetDestination(const Vec3& target) {
  if (!isActiveAndEnabled()) {
    LogError("NavAgent on \"", gameObject().Path(),
             "\": cannot set a destination while the agent is disabled");
    return false;
  }
  if (status_.placementFailed) {
    LogError("NavAgent on \"", gameObject().Path(),
             "\": cannot set a destination, the agent is not on the navigation mesh");
    return false;
  }
  // Builders set the same destination every frame while they walk; only a new one starts a
  // new path, so that the arrival test can hold in the frame after the agent arrived.
  if (status_.hasDestination && ApproxEqual(status_.destination, target)) return true;
  status_.destination = target;
  status_.hasDestination = true;
  status_.pending = true;
  return true;
}

// The mesh placement and slot stay, since the agent is still registered.
void NavAgent::ResetPath() {
  status_.hasDestination = false;
  status_.hasPath = false;
  status_.pending = false;
  status_.remaining = 0;
  status_.velocity = Vec3::Zero();
}

float NavAgent::remainingDistance() const {
  // Until planning, remaining belongs to the previous path, or is 0 without one, which would read
  // as arrival.
  if (status_.pending) return Distance(node().position(), status_.destination);
  return status_.remaining;
}

Vec3 NavAgent::destination() const {
  return status_.hasDestination ? status_.destination : node().position();
}

void NavAgent::OnEnable() {
  world().GetService<NavMeshWorld>().AddAgent(*this);
}

void NavAgent::OnDisable() {
  if (auto* nav = world().FindService<NavMeshWorld>()) nav->RemoveAgent(*this);
  // Cleared after RemoveAgent, so slot is still set when that call begins.
  status_ = {};
}

void NavAgent::OnDestroy() {
  OnDisable();
}

KALE_COMPONENT(NavAgent)
    .field("speed", &NavAgent::speed)
    .range(0, 1e6, "an agent walks at that speed")
    .field("angularSpeed", &NavAgent::angularSpeed)
    .field("acceleration", &NavAgent::acceleration)
    .field("stoppingDistance", &NavAgent::stoppingDistance)
    .field("radius", &NavAgent::radius)
    .above(0, 1e6, "an agent with no radius walks through others")
    .operation("ResetPath", &NavAgent::ResetPath);

}  // namespace kale
