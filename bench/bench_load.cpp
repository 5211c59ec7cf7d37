// A scene load as the headless runner sees it between two matches: the app scene loaded again
// with the level of each case set (ClearScene, the copy of the scene and its level, the creation
// steps), then the new scene's first frame, in which the navigation mesh is built. The world and
// its content library live across the iterations, as they do across the runner's matches; the
// first load, which also reads the content files, is left out.
//
// BM_SceneLoad loads the same level again each time (as the runner does after a lost match);
// BM_SceneLoadAfterOther loads another level in between, untimed, so that each timed load is
// of a level the scene before did not have: its navigation mesh is new, its tile layers loaded
// from the level's bake in content/nav/. BM_SceneLoadAfterOtherBuilt is that load with the bakes
// left aside, the layers built by Recast as when a bake is stale or missing.
//
// load_ms is the CPU time of the load itself, first_frame_ms that of the frame after it; their
// sum is what `kale-sim --stats` reports as load_ms (less the last frame of the scene before).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/cpu_clock.h"
#include "engine/log.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/world.h"
#include "vocabulary/enums.h"

namespace kale {
namespace {

void LoadLevels(benchmark::State& state, bool otherBetween, bool bakes = true) {
  LogCapture quiet;
  int level = int(state.range(0));
  int other = level == 1 ? 2 : 1;
  auto dir = std::filesystem::temp_directory_path() /
             ("kale-bench-load-" + std::to_string(::getpid()) + "-" + std::to_string(level));
  std::filesystem::create_directories(dir);
  WorldConfig config;
  config.settingsFile = dir / "settings.json";
  config.draws = false;
  auto world = std::make_unique<World>(config);
  world->input().SetScreenSize(1080, 1920);
  world->settings().SetInt(kLevelKey, level);
  world->GetService<NavMeshWorld>().SetUseBakes(bakes);
  if (!world->LoadSceneNow("1")) {
    state.SkipWithError("the app scene does not load");
    return;
  }
  world->Tick(1.0 / 60);
  double load = 0, first = 0;
  for (auto _ : state) {
    if (otherBetween) {
      state.PauseTiming();
      world->settings().SetInt(kLevelKey, other);
      world->LoadSceneNow("1");
      world->Tick(1.0 / 60);
      state.ResumeTiming();
    }
    world->settings().SetInt(kLevelKey, level);
    double t0 = CpuMilliseconds();
    world->LoadSceneNow("1");
    double t1 = CpuMilliseconds();
    world->Tick(1.0 / 60);
    double t2 = CpuMilliseconds();
    load += t1 - t0;
    first += t2 - t1;
  }
  world.reset();
  std::filesystem::remove_all(dir);
  double n = double(state.iterations());
  state.counters["level"] = level;
  state.counters["load_ms"] = load / n;
  state.counters["first_frame_ms"] = first / n;
  state.counters["total_ms"] = (load + first) / n;
}
void BM_SceneLoad(benchmark::State& state) {
  LoadLevels(state, false);
}
BENCHMARK(BM_SceneLoad)->ArgName("level")->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

void BM_SceneLoadAfterOther(benchmark::State& state) {
  LoadLevels(state, true);
}
BENCHMARK(BM_SceneLoadAfterOther)
    ->ArgName("level")
    ->DenseRange(1, 5)
    ->Unit(benchmark::kMillisecond);

void BM_SceneLoadAfterOtherBuilt(benchmark::State& state) {
  LoadLevels(state, true, false);
}
BENCHMARK(BM_SceneLoadAfterOtherBuilt)
    ->ArgName("level")
    ->DenseRange(1, 5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kale

BENCHMARK_MAIN();
