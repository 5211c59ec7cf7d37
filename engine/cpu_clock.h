// CPU time, the clock frames and benchmarks are timed by: on a machine busy with other work, the
// time spent waiting for a core is not the game's.
#pragma once

#include <ctime>

namespace kale {

// The process's CPU time in milliseconds.
inline double CpuMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The CPU time of the calling thread in milliseconds: what a frame costs the thread it runs on.
// Work the world hands to a thread of its own (the stored settings' writer) does not hold the
// frame up, and counts in CpuMilliseconds but not here.
inline double ThreadCpuMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

}  // namespace kale
