// A whole frame of a crowd: soldiers copied from the shipped prefab, packed into one clump as
// they end up at a contested pad, each swinging its weapon (a trigger). Timed as shipped, where
// the weapons sit on a layer that ignores itself, and with that layer setting cleared, where
// every pair of nearby blades is an overlap the physics must track; the cost per soldier and the
// ratio are printed at the end.
//
// The soldiers' own steps are switched off (they would walk apart): what is timed is the engine's
// frame over them, physics and animation included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "bench/fastest_runs.h"
#include "combat/cornerman_manager.h"
#include "engine/physics/collider.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kTimedFrames = 120;
constexpr int kRepetitions = 3;
// Soldiers stand this far apart in the clump, as crowded as they stand around one fight: each
// blade crosses a few dozen others.
constexpr float kSpacing = 0.1f;

struct Crowd {
  World world;

  Crowd(int soldiers, bool layers) {
    world.CreateObject("Match").AddComponent<MyGameManager>();
    ContentLibrary::Result prefab = world.content().LoadTemplate("prefabs/soldier_blue");
    if (!prefab.error.empty()) {
      std::fprintf(stderr, "%s\n", prefab.error.c_str());
      std::abort();
    }
    int side = int(std::ceil(std::sqrt(double(soldiers))));
    for (int i = 0; i < soldiers; ++i) {
      Vec3 at{float(i % side) * kSpacing, 0, float(i / side) * kSpacing};
      ObjectRef o = world.Copy(prefab.value, at, Quat::Euler({0, float(i * 37 % 360), 0}));
      o->GetComponent<CornermanManager>()->SetEnabled(false);
      if (!layers)
        for (Collider* c : o->GetComponentsInChildren<Collider>())
          c->ignoreLayers.clear();
    }
    // Settle: the first frames create the physics objects and their first overlaps.
    for (int i = 0; i < 10; ++i)
      world.Tick(kFrame);
  }
};

void Frames(benchmark::State& state, bool layers) {
  int soldiers = int(state.range(0));
  Crowd crowd(soldiers, layers);
  for (auto _ : state)
    crowd.world.Tick(kFrame);
  state.counters["soldiers"] = soldiers;
  state.counters["s_per_soldier"] =
      benchmark::Counter(double(soldiers), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void BM_CrowdFrame(benchmark::State& state) {
  Frames(state, true);
}
void BM_CrowdFrameWithoutWeaponLayer(benchmark::State& state) {
  Frames(state, false);
}
BENCHMARK(BM_CrowdFrame)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(kTimedFrames)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdFrameWithoutWeaponLayer)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(kTimedFrames)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

// The usual table, then the cost per soldier side by side.
void PrintSummary(bench::FastestRuns::Table& t) {
  auto& shipped = t["CrowdFrame/"];
  auto& without = t["Without"];
  std::printf("\n%10s %24s %24s %8s\n", "soldiers", "frame ns/soldier", "without layer", "ratio");
  for (auto [n, s] : shipped) {
    double w = without.count(n) ? without[n] : 0;
    std::printf("%10d %24.1f %24.1f %7.1fx\n", n, s * 1e9, w * 1e9, w / s);
  }
}

}  // namespace
}  // namespace kale

int main(int argc, char** argv) {
  kale::bench::FastestRuns reporter({"Without", "CrowdFrame/"}, "soldiers", "s_per_soldier",
                                    kale::PrintSummary);
  return kale::bench::RunAll(argc, argv, reporter);
}
