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
#include <map>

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

// Prints the usual table, then the cost per soldier side by side (fastest repetition).
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto n = run.counters.find("soldiers");
      auto cost = run.counters.find("s_per_soldier");
      if (n == run.counters.end() || cost == run.counters.end()) continue;
      bool without = run.benchmark_name().find("Without") != std::string::npos;
      auto& table = without ? without_ : shipped_;
      double ns = cost->second.value * 1e9;
      auto [it, fresh] = table.emplace(int(n->second.value), ns);
      if (!fresh) it->second = std::min(it->second, ns);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%10s %24s %24s %8s\n", "soldiers", "frame ns/soldier", "without layer", "ratio");
    for (auto [n, ns] : shipped_) {
      double w = without_.count(n) ? without_[n] : 0;
      std::printf("%10d %24.1f %24.1f %7.1fx\n", n, ns, w, w / ns);
    }
  }

 private:
  std::map<int, double> shipped_, without_;
};

}  // namespace
}  // namespace kale

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kale::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
