// A character that walks the navigation mesh: give it a destination and the navigation
// service moves its node there, once per frame, after the physics steps.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace kale {

class NavAgent : public Component {
 public:
  float speed = 3.5f;          // top walking speed, m/s
  float angularSpeed = 120;    // how fast the node turns to face its way, degrees/s
  float acceleration = 8;      // m/s²; the agent also brakes at this rate to arrive
  float stoppingDistance = 0;  // arrives when the path left is this short
  float radius = 0.5f;         // other agents keep out of this circle

  // Asks for a path to `target` (or to the nearest reachable point when it is off the mesh),
  // worked out at the next agent update; until then the path is pending. Setting the current
  // destination again changes nothing. Refused with a logged error while the agent is
  // disabled or stands off the mesh.
  bool SetDestination(const Vec3& target);
  // Stops at once: no path, no destination, zero velocity.
  void ResetPath();

  bool hasPath() const { return status_.hasPath; }
  bool pathPending() const { return status_.pending; }
  // Distance along the path still to go; the straight distance while the path is pending;
  // 0 without a destination.
  float remainingDistance() const;
  // In the ground plane (y is 0); exactly zero once the agent has arrived or stopped.
  Vec3 velocity() const { return status_.velocity; }
  // The destination asked for last (the node's position when there is none).
  Vec3 destination() const;
  bool isOnNavMesh() const { return status_.onMesh; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend struct NavAgentAccess;  // the navigation service's side of the agent

  // What the navigation service reports back after each agent update.
  struct Status {
    Vec3 velocity;
    Vec3 destination;
    float remaining = 0;
    bool hasDestination = false;
    bool hasPath = false;
    bool pending = false;
    bool onMesh = false;
    bool placementFailed = false;  // nothing walkable was near it on the current mesh
    int slot = -1;                 // index among the service's agents while enabled
  };
  Status status_;
};

}  // namespace kale
