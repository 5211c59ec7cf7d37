// The cost of one frame of the engine core with many plain objects, and of tag searches.
#include <benchmark/benchmark.h>

#include "engine/registry.h"
#include "engine/world.h"
#include "vocabulary/enums.h"

namespace kale {
namespace {

class Spinner : public Component {
 public:
  // The turn scales with the frame's time, so a 1/60 s frame adds about 20 / 60 = 0.33 to the
  // angle.
  void OnFrame() override { node().Rotate({0, 20 * world().time().deltaTime, 0}); }
};
KALE_COMPONENT(Spinner);

void BM_FrameWithSpinners(benchmark::State& state) {
  World world;
  for (int i = 0; i < state.range(0); ++i) {
    GameObject& o = world.CreateObject("spinner");
    o.AddComponent<Spinner>();
  }
  // One untimed frame first, so that work done only on the first frame stays out of the figure.
  world.Tick(1.0 / 60);
  for (auto _ : state)
    world.Tick(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithSpinners)->Arg(100)->Arg(1000)->Arg(10000);

void BM_FindWithTag(benchmark::State& state) {
  World world;
  for (int i = 0; i < state.range(0); ++i) {
    GameObject& o = world.CreateObject("soldier");
    o.SetTag(i % 2 ? tags::kBlue : tags::kGreen);
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(world.FindWithTag(tags::kBlue));
  // Items count all the objects made, not only the matches: with 100 objects, the 50 with an odd
  // index are blue, yet each search counts 100.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindWithTag)->Arg(100)->Arg(10000);

}  // namespace
}  // namespace kale

BENCHMARK_MAIN();
