// Whole frames of a moving fight: two armies copied from the shipped prefabs (a ranged soldier
// in every ten, the rest melee), 100, 300, 1,000 and 3,000 a side in ranks 0.6 m apart, their
// fronts 6 m apart. They run at each other, meet and close into a crowd around the soldiers
// they all pick, strike (blades through the attack animation, rockets from the launchers) and
// die, while the ranks behind keep running in: every frame moves soldiers through the physics,
// and the clump grows for the 6 s timed (at 3,000 a side the last ranks arrive at about 7 s).
// They fight on a ground plate, as on every level, so every blade is near something it could
// touch.
//
// Each frame is timed whole, in CPU time (physics, animation, the soldiers' steps; the world is
// headless, so no draw lists), and its cost shared among the soldiers alive at its start; the
// summary sets the cost per soldier-frame of each size beside that of 100 a side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/fastest_runs.h"
#include "bench/scene_helpers.h"
#include "combat/cornerman_manager.h"
#include "engine/physics/collider.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kTimedFrames = 360;  // 6 s of play
constexpr int kSettleFrames = 30;  // past the soldiers' start delays
constexpr float kGap = 6;          // metres between the fronts
constexpr float kSpacing = 0.6f;   // metres between neighbours in the ranks, shoulder to shoulder

// Headless, as the runner plays: nothing draws these frames, so no draw lists are gathered (the
// drawing of a crowd is bench_draw's to measure).
WorldConfig Headless() {
  WorldConfig config;
  config.draws = false;
  return config;
}

struct Fight {
  World world{Headless()};
  std::vector<ObjectRef> soldiers;

  explicit Fight(int perSide) {
    world.CreateObject("Match").AddComponent<MyGameManager>();
    // A level's ground: a plate whose top is the soldiers' floor, wider than the largest army.
    GameObject& ground = world.CreateObject("Ground");
    ground.node().SetPosition({0, -0.5f, kGap / 2});
    ground.AddComponent<MeshCollider>().SetSize({120, 1, 120});
    // Each army faces the other across the gap.
    soldiers =
        bench::CopyArmies(world, perSide, kSpacing, 0.0f, 1, [](int team, float x, float rank) {
          return Vec3{x, 0, team == 0 ? -rank : kGap + rank};
        });
    for (int i = 0; i < kSettleFrames; ++i)
      world.Tick(kFrame);
  }

  int Alive() const { return bench::CountAlive(soldiers); }
};

void BM_MovingFight(benchmark::State& state) {
  int perSide = int(state.range(0));
  Fight fight(perSide);
  int before = fight.Alive();
  double seconds = 0, soldierFrames = 0;
  for (auto _ : state) {
    soldierFrames += fight.Alive();
    double start = bench::CpuSeconds();
    fight.world.Tick(kFrame);
    double s = bench::CpuSeconds() - start;
    state.SetIterationTime(s);
    seconds += s;
  }
  state.counters["per_side"] = perSide;
  state.counters["died"] = before - fight.Alive();
  state.counters["s_per_soldier_frame"] = seconds / soldierFrames;
}
BENCHMARK(BM_MovingFight)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(kTimedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The usual table, then the cost per soldier-frame of each size against 100 a side.
void PrintSummary(bench::FastestRuns::Table& t) {
  auto& fight = t["MovingFight"];
  if (fight.empty()) return;
  double small = fight.begin()->second;
  std::printf("\n%10s %26s %16s\n", "per side", "frame ns/soldier-frame",
              ("vs " + std::to_string(fight.begin()->first)).c_str());
  for (auto [n, s] : fight)
    std::printf("%10d %26.1f %15.2fx\n", n, s * 1e9, s / small);
  if (fight.count(100) && fight.count(3000))
    std::printf(
        "cost per soldier-frame at 3,000 a side / at 100 a side: %.2fx (target: at most "
        "2x)\n",
        fight[3000] / fight[100]);
}

}  // namespace
}  // namespace kale

int main(int argc, char** argv) {
  kale::bench::FastestRuns reporter({"MovingFight"}, "per_side", "s_per_soldier_frame",
                                    kale::PrintSummary);
  return kale::bench::RunAll(argc, argv, reporter);
}
