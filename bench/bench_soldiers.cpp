// The soldiers' frame step at 100, 1,000 and 10,000 soldiers a side, beside the literal
// per-soldier search and sort (every soldier walking every tagged object and sorting them), with
// the cost per soldier and the ratio printed at the end.
//
// Frame steps run in the objects' creation order, so a clock made before the first soldier and
// read after the last one times exactly the soldiers' steps of each frame (with the shared
// enemy lists brought up to date inside them), and none of the rest of the frame.
//
// Two armies walk towards each other from 150 m apart, so that every soldier takes the full
// choose-and-walk path in every frame; the clock runs for 10 s of game time, over before they
// meet, so nothing dies while it runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "bench/fastest_runs.h"
#include "combat/cornerman_manager.h"
#include "combat/rocket.h"
#include "engine/animation/animator.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr float kGap = 150;  // metres between the armies' fronts
constexpr int kTimedFrames = 300;
// The machine may be busy with other work: each case runs several times and the fastest counts.
constexpr int kRepetitions = 5;

// Marks the start of the soldiers' steps, or measures them at their end.
class StepClock : public Component {
 public:
  std::chrono::steady_clock::time_point* started = nullptr;
  double* seconds = nullptr;  // set on the clock that stops
  void OnFrame() override {
    auto now = std::chrono::steady_clock::now();
    if (seconds)
      *seconds = std::chrono::duration<double>(now - *started).count();
    else
      *started = now;
  }
};
KALE_COMPONENT(StepClock);

struct Armies {
  World world;
  std::vector<CornermanManager*> blue;
  std::chrono::steady_clock::time_point started;
  double stepSeconds = 0;

  explicit Armies(int perSide) {
    GameObject& match = world.CreateObject("Match");
    world.CreateObject("StepsBegin").AddComponent<StepClock>().started = &started;
    match.AddComponent<MyGameManager>();  // waits in the None state, as soldiers do not mind
    int side = int(std::ceil(std::sqrt(double(perSide))));
    for (int team = 0; team < 2; ++team) {
      for (int i = 0; i < perSide; ++i) {
        GameObject& o = world.CreateObject("Soldier");
        world.CreateObject("Body", &o);  // what the soldier's animation moves
        o.SetTag(team == 0 ? "blue" : "green");
        float z = float(i / side) + (team == 0 ? 0.0f : float(side) + kGap);
        o.node().SetPosition({float(i % side), 0, z});
        o.AddComponent<Animator>().SetController("animators/soldier");
        CornermanManager& s = o.AddComponent<CornermanManager>();
        s.cornerman = team == 0 ? Cornerman::Player : Cornerman::Green;
        s.fightWhom = team == 0 ? FightWhom::Green : FightWhom::Blue;
        if (i % 10 == 0) {
          // A launcher that never gets to fire: the armies never meet while the clock runs.
          s.creepType = CreepType::Ranged;
          s.rocket = Ref<Rocket>(&o.AddComponent<Rocket>());
          s.rocket->cornerman = Ref<CornermanManager>(&s);
        }
        s.life = 1 + i % 3;
        s.ID = i + 1;
        if (team == 0) blue.push_back(&s);
      }
    }
    StepClock& end = world.CreateObject("StepsEnd").AddComponent<StepClock>();
    end.started = &started;
    end.seconds = &stepSeconds;
    // Past the start delays and the pause after the first step: everybody walks.
    for (int i = 0; i < 60; ++i)
      world.Tick(kFrame);
  }
};

// What one soldier's step did before the enemy list was shared: search every tagged object,
// keep the nearest, sort the list by life and then by kind.
void LiteralSearchAndSort(CornermanManager& s, World& world, std::string_view tag) {
  std::vector<ObjectRef> found = world.FindWithTag(tag);
  ObjectRef closest;
  float best = std::numeric_limits<float>::infinity();
  Vec3 here = s.node().position();
  for (const ObjectRef& o : found) {
    float d = SqrDistance(o->node().position(), here);
    if (d < best) {
      best = d;
      closest = o;
    }
  }
  auto soldier = [](const ObjectRef& o) { return o->GetComponent<CornermanManager>(); };
  std::stable_sort(found.begin(), found.end(), [&](const ObjectRef& a, const ObjectRef& b) {
    return soldier(a)->life < soldier(b)->life;
  });
  std::stable_sort(found.begin(), found.end(), [&](const ObjectRef& a, const ObjectRef& b) {
    return soldier(a)->creepType < soldier(b)->creepType;
  });
  s.closest = closest;
  if (!found.empty()) s.target = found[0];
  s.enemies = SoldierList(std::move(found));
}

void SecondsPerSoldier(benchmark::State& state, double soldiersPerIteration) {
  state.counters["s_per_soldier"] =
      benchmark::Counter(soldiersPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
  state.counters["per_side"] = double(state.range(0));
}

void BM_SoldierSteps(benchmark::State& state) {
  Armies armies(int(state.range(0)));
  for (auto _ : state) {
    armies.world.Tick(kFrame);
    state.SetIterationTime(armies.stepSeconds);
  }
  SecondsPerSoldier(state, 2.0 * double(state.range(0)));
}
BENCHMARK(BM_SoldierSteps)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(kTimedFrames)
    ->Repetitions(kRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_LiteralReference(benchmark::State& state) {
  Armies armies(int(state.range(0)));
  // Every soldier's literal step costs the same, so a sample of them is timed.
  int sample = std::min<int>(int(state.range(0)), 32);
  for (auto _ : state)
    for (int i = 0; i < sample; ++i)
      LiteralSearchAndSort(*armies.blue[size_t(i)], armies.world, "green");
  SecondsPerSoldier(state, double(sample));
}
BENCHMARK(BM_LiteralReference)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

// The usual table, then the cost per soldier side by side.
void PrintSummary(bench::FastestRuns::Table& t) {
  auto& ours = t["Soldier"];
  auto& literal = t["Literal"];
  std::printf("\n%10s %22s %22s %8s\n", "per side", "step ns/soldier", "literal ns/soldier",
              "ratio");
  for (auto [n, s] : ours) {
    double lit = literal.count(n) ? literal[n] : 0;
    std::printf("%10d %22.1f %22.1f %7.0fx\n", n, s * 1e9, lit * 1e9, lit / s);
  }
  if (ours.count(100) && ours.count(10000))
    std::printf("cost per soldier at 10,000 a side / at 100 a side: %.2fx (target: at most 2x)\n",
                ours[10000] / ours[100]);
  if (ours.count(10000) && literal.count(10000))
    std::printf("literal / shared at 10,000 a side: %.0fx (target: at least 100x)\n",
                literal[10000] / ours[10000]);
}

}  // namespace
}  // namespace kale

int main(int argc, char** argv) {
  kale::bench::FastestRuns reporter({"Literal", "Soldier"}, "per_side", "s_per_soldier",
                                    kale::PrintSummary);
  return kale::bench::RunAll(argc, argv, reporter);
}
