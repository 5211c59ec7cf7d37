// What the benchmark programs share in building their scenes and watching them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/world.h"

namespace kale::bench {

// The process's CPU time in seconds. The benchmarks time their frames by it rather than by the
// wall clock: on a machine busy with other work, time spent waiting for a core is not ours.
inline double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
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

}  // namespace kale::bench
