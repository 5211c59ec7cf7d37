// What the benchmark programs share in building their scenes and watching them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "combat/cornerman_manager.h"
#include "engine/cpu_clock.h"
#include "engine/world.h"

namespace kale::bench {

// The process's CPU time in seconds. The benchmarks time their frames by it rather than by the
// wall clock: on a machine busy with other work, time spent waiting for a core is not ours.
inline double CpuSeconds() {
  return CpuMilliseconds() / 1e3;
}

// A shipped template; a benchmark without its content has nothing to measure, and stops.
inline Template LoadOrStop(World& world, const char* name) {
  ContentLibrary::Result t = world.content().LoadTemplate(name);
  if (!t.error.empty()) {
    std::fprintf(stderr, "%s\n", t.error.c_str());
    std::abort();
  }
  return t.value;
}

// How many of these weak handles still reach their object or component.
template <class Handles>
int CountAlive(const Handles& handles) {
  return int(std::count_if(handles.begin(), handles.end(), [](const auto& h) { return bool(h); }));
}

// Two armies copied from the shipped soldier prefabs, blue then green (a ranged soldier in every
// ten, the rest melee), each a square block in ranks `spacing` apart. `place(team, x, rank)` says
// where a soldier `x` metres across its block and `rank` metres back from its front stands; blue
// faces `yaw` degrees and green the other way. Soldiers are numbered from `firstId` within their
// team, as a castle numbers those it sends.
template <class Place>
std::vector<ObjectRef> CopyArmies(World& world, int perSide, float spacing, float yaw, int firstId,
                                  Place place) {
  std::vector<ObjectRef> soldiers;
  int side = int(std::ceil(std::sqrt(double(perSide))));
  for (int team = 0; team < 2; ++team) {
    Template melee =
        LoadOrStop(world, team == 0 ? "prefabs/soldier_blue" : "prefabs/soldier_green");
    Template ranged = LoadOrStop(world, team == 0 ? "prefabs/ranged_blue" : "prefabs/ranged_green");
    Quat facing = Quat::Euler({0, team == 0 ? yaw : yaw + 180.0f, 0});
    for (int i = 0; i < perSide; ++i) {
      float rank = float(i / side) * spacing;
      float x = (float(i % side) - float(side) / 2) * spacing;
      ObjectRef o = world.Copy(i % 10 == 0 ? ranged : melee, place(team, x, rank), facing);
      o->GetComponent<CornermanManager>()->ID = firstId + i;
      soldiers.push_back(o);
    }
  }
  return soldiers;
}

}  // namespace kale::bench
