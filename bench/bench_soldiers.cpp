// The soldiers' frame step at 100, 1,000 and 10,000 soldiers a side, beside the literal
// per-soldier search and sort (every soldier walking every tagged object and sorting them), with
// the cost per soldier and the ratio printed at the end.
//
// Frame steps run in the objects' creation order, so a clock made before the first soldier and
// read after the last one times, in CPU time, exactly the soldiers' steps of each frame (with
// the shared enemy lists brought up to date inside them, and the rockets' flights), and none of
// the rest of the frame.
//
// Two armies walk towards each other from 15 m apart and meet early in the 5 s the clock runs:
// the front ranks strike (melee blows land through the attack animation, launchers fire real
// rockets) and die, while the ranks behind them walk on. The cost is per soldier-frame, over
// the soldiers alive in each frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "bench/fastest_runs.h"
#include "bench/scene_helpers.h"
#include "combat/cornerman_manager.h"
#include "combat/rocket.h"
#include "engine/animation/animator.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr float kGap = 15;  // metres between the armies' fronts
constexpr int kTimedFrames = 300;

// Marks the start of the soldiers' steps, or measures them at their end.
class StepClock : public Component {
 public:
  double* started = nullptr;
  double* seconds = nullptr;  // set on the clock that stops
  void OnFrame() override {
    double now = bench::CpuSeconds();
    if (seconds)
      *seconds = now - *started;
    else
      *started = now;
  }
};
KALE_COMPONENT(StepClock);

struct Armies {
  World world;
  std::vector<Ref<CornermanManager>> soldiers;  // blue, then green
  double started = 0;
  double stepSeconds = 0;

  explicit Armies(int perSide) {
    GameObject& match = world.CreateObject("Match");
    world.CreateObject("StepsBegin").AddComponent<StepClock>().started = &started;
    match.AddComponent<MyGameManager>();  // waits in the None state, as soldiers do not mind
    Template flash = bench::LoadOrStop(world, "prefabs/launch_flash");
    int side = int(std::ceil(std::sqrt(double(perSide))));
    for (int team = 0; team < 2; ++team) {
      Template rocket =
          bench::LoadOrStop(world, team == 0 ? "prefabs/rocket_blue" : "prefabs/rocket_green");
      for (int i = 0; i < perSide; ++i) {
        GameObject& o = world.CreateObject("Soldier");
        // What the soldier's animations move: the body, and the blade, which lands the blow, or
        // the launcher's tube.
        bool ranged = i % 10 == 0;
        world.CreateObject("Body", &o);
        if (ranged)
          world.CreateObject("Tube", &world.CreateObject("Launcher", &o));
        else
          world.CreateObject("Weapon", &o);
        o.SetTag(team == 0 ? "blue" : "green");
        // The fronts face each other across the gap; the ranks stand a metre apart.
        float rank = float(i / side);
        float z = team == 0 ? -rank : kGap + rank;
        o.node().SetPosition({float(i % side), 0, z});
        o.AddComponent<Animator>().SetController(ranged ? "animators/ranged_soldier"
                                                        : "animators/soldier");
        CornermanManager& s = o.AddComponent<CornermanManager>();
        s.cornerman = team == 0 ? Cornerman::Player : Cornerman::Green;
        s.fightWhom = team == 0 ? FightWhom::Green : FightWhom::Blue;
        if (ranged) {
          // A launcher after the record, as the shipped ranged soldier has it: its rockets
          // leave from the soldier and fly at its target.
          s.creepType = CreepType::Ranged;
          Rocket& launcher = o.AddComponent<Rocket>();
          launcher.cornerman = Ref<CornermanManager>(&s);
          launcher.rocketPos = launcher.particlePos = o.ref();
          launcher.rocketPrefab = rocket;
          launcher.particle = flash;
          s.rocket = Ref<Rocket>(&launcher);
        }
        s.life = 1 + i % 3;
        s.ID = i + 1;
        soldiers.push_back(Ref<CornermanManager>(&s));
      }
    }
    StepClock& end = world.CreateObject("StepsEnd").AddComponent<StepClock>();
    end.started = &started;
    end.seconds = &stepSeconds;
    // Past the start delays and the pause after the first step: everybody walks.
    for (int i = 0; i < 60; ++i)
      world.Tick(kFrame);
  }

  int Alive() const { return bench::CountAlive(soldiers); }
};

// What one soldier's step did before the enemy list was shared: search every tagged object,
// keep the nearest, sort the list by life and then by kind. Each enemy's life and kind are read
// once, beside its entry, as a fair hand would write it, and not again inside the sorts.
void LiteralSearchAndSort(CornermanManager& s, World& world, std::string_view tag) {
  struct Entry {
    ObjectRef object;
    int life;
    CreepType kind;
  };
  std::vector<ObjectRef> found = world.FindWithTag(tag);
  std::vector<Entry> entries;
  entries.reserve(found.size());
  ObjectRef closest;
  float best = std::numeric_limits<float>::infinity();
  Vec3 here = s.node().position();
  for (const ObjectRef& o : found) {
    float d = SqrDistance(o->node().position(), here);
    if (d < best) {
      best = d;
      closest = o;
    }
    const CornermanManager& enemy = *o->GetComponent<CornermanManager>();
    entries.push_back({o, enemy.life, enemy.creepType});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.life < b.life; });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.kind < b.kind; });
  for (size_t i = 0; i < entries.size(); ++i)
    found[i] = entries[i].object;
  s.closest = closest;
  if (!found.empty()) s.target = found[0];
  s.enemies = SoldierList(std::move(found));
}

void BM_SoldierSteps(benchmark::State& state) {
  Armies armies(int(state.range(0)));
  int before = armies.Alive();
  double seconds = 0, soldierSteps = 0;
  for (auto _ : state) {
    soldierSteps += armies.Alive();
    armies.world.Tick(kFrame);
    state.SetIterationTime(armies.stepSeconds);
    seconds += armies.stepSeconds;
  }
  state.counters["s_per_soldier"] = seconds / soldierSteps;
  state.counters["per_side"] = double(state.range(0));
  state.counters["died"] = before - armies.Alive();
}
BENCHMARK(BM_SoldierSteps)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(kTimedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_LiteralReference(benchmark::State& state) {
  Armies armies(int(state.range(0)));
  // Every soldier's literal step costs the same, so a sample of them is timed.
  int sample = std::min<int>(int(state.range(0)), 32);
  for (auto _ : state)
    for (int i = 0; i < sample; ++i)
      LiteralSearchAndSort(*armies.soldiers[size_t(i)], armies.world, "green");
  state.counters["s_per_soldier"] = benchmark::Counter(
      double(sample), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_side"] = double(state.range(0));
}
BENCHMARK(BM_LiteralReference)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
