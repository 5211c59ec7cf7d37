// The window's own CPU per frame with a crowd on the field: the shipped level 1 in a world made as
// the window makes it (drawing on, a phone-sized screen), its match started with a tap, and two
// armies copied from the shipped prefabs on top of the level's own (a ranged soldier in every
// ten, the rest melee), 50, 250 and 500 a side in ranks 0.6 m apart across the middle of the
// field, their fronts 6 m apart. They run at each other, meet, strike and die.
//
// Each frame is timed whole, in CPU time: the world's tick (physics, navigation, the soldiers'
// steps, animation, the camera rig, and the presentation pass that gathers the render list and
// the UI list), then the window's own work on those lists up to its first GL call, as its
// renderer does it (engine/window/frame_lists.h: trails and UI laid out into quads, the shadow
// blobs, the meshes in view packed for instancing). The GL driver's time is not ours and is not
// in it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/world_setup.h"
#include "apps/sim/player_bot.h"
#include "bench/fastest_runs.h"
#include "bench/scene_helpers.h"
#include "combat/cornerman_manager.h"
#include "engine/render/render_world.h"
#include "engine/ui/ui_world.h"
#include "engine/window/font_atlas.h"
#include "engine/window/frame_lists.h"
#include "engine/world.h"
#include "match/my_game_manager.h"
#include "vocabulary/enums.h"

namespace kale {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kTimedFrames = 360;  // 6 s of play
constexpr int kSettleFrames = 30;  // past the soldiers' start delays
constexpr float kGap = 6;          // metres between the fronts
constexpr float kSpacing = 0.6f;   // metres between neighbours in the ranks

constexpr int kScreenWidth = 1080, kScreenHeight = 1920;

std::unique_ptr<FontAtlas> FontOrStop() {
  std::string error;
  std::unique_ptr<FontAtlas> font = FontAtlas::Load(error);
  if (!font) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return font;
}

struct Field {
  AppWorld app;
  std::vector<ObjectRef> soldiers;
  PlayerBot bot{BotMode::Idle};
  std::unique_ptr<FontAtlas> font = FontOrStop();
  FrameLists lists{*font};
  uint64_t instances = 0, inView = 0, uiElements = 0, frames = 0;

  static WorldSetup Setup() {
    WorldSetup s;
    s.seed = 1;
    s.draws = true;  // as the window: the presentation pass gathers its lists
    s.level = 1;
    s.screenWidth = kScreenWidth;
    s.screenHeight = kScreenHeight;
    return s;
  }

  World& world() { return app.world(); }

  explicit Field(int perSide) : app(Setup()) {
    if (std::string problem = LoadAppScene(world(), 1); !problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      std::abort();
    }
    MyGameManager* match = world().FindObjectOfType<MyGameManager>();
    if (!match) {
      std::fprintf(stderr, "level 1 has no match\n");
      std::abort();
    }
    // The tap that starts the match.
    for (int i = 0; i < 120 && match->gameState != GameState::Start; ++i)
      Frame();
    // The armies meet half-way between the bases, blue coming from its own.
    GameObject* blueBase = world().FindWithTag(tags::kBlueDiamond).empty()
                               ? nullptr
                               : world().FindWithTag(tags::kBlueDiamond)[0].TryGet();
    GameObject* greenBase = world().FindWithTag(tags::kGreenDiamond).empty()
                                ? nullptr
                                : world().FindWithTag(tags::kGreenDiamond)[0].TryGet();
    if (!blueBase || !greenBase) {
      std::fprintf(stderr, "level 1 has no bases\n");
      std::abort();
    }
    Vec3 from = blueBase->node().position(), to = greenBase->node().position();
    Vec3 middle = (from + to) * 0.5f;
    middle.y = 0;
    Vec3 ahead = to - from;
    ahead.y = 0;
    ahead = ahead.Normalized();
    Vec3 across{ahead.z, 0, -ahead.x};
    float yaw = std::atan2(ahead.x, ahead.z) * 180.0f / 3.14159265f;
    soldiers = bench::CopyArmies(world(), perSide, kSpacing, yaw, 1000,
                                 [&](int team, float x, float rank) {
                                   float back = kGap / 2 + rank;
                                   return middle + across * x + ahead * (team == 0 ? -back : back);
                                 });
    for (int i = 0; i < kSettleFrames; ++i)
      Frame();
    instances = inView = uiElements = frames = 0;
  }

  // One frame as the window makes it, without the GL calls.
  void Frame() {
    bot.BeforeFrame(world());
    world().Tick(kFrame);
    lists.Build(world(), kScreenWidth, kScreenHeight, {});
    const RenderList& list = world().GetService<RenderWorld>().renderList();
    const UIDrawList& ui = world().GetService<UIWorld>().drawList();
    instances += uint64_t(list.instanceCount());
    inView += lists.main.data.size() / 16;
    uiElements += ui.elements.size();
    ++frames;
  }

  int Alive() const { return bench::CountAlive(soldiers); }
};

void BM_DrawnFrame(benchmark::State& state) {
  int perSide = int(state.range(0));
  Field field(perSide);
  int before = field.Alive();
  double seconds = 0;
  for (auto _ : state) {
    double start = bench::CpuSeconds();
    field.Frame();
    double s = bench::CpuSeconds() - start;
    state.SetIterationTime(s);
    seconds += s;
  }
  state.counters["soldiers"] = 2 * perSide;
  state.counters["died"] = before - field.Alive();
  state.counters["ms_per_frame"] = seconds * 1e3 / double(state.iterations());
  state.counters["instances"] = double(field.instances) / double(field.frames);
  state.counters["in_view"] = double(field.inView) / double(field.frames);
  state.counters["ui_elements"] = double(field.uiElements) / double(field.frames);
}
BENCHMARK(BM_DrawnFrame)
    ->Arg(50)
    ->Arg(250)
    ->Arg(500)
    ->Iterations(kTimedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PrintSummary(bench::FastestRuns::Table& t) {
  auto& frames = t["DrawnFrame"];
  if (frames.empty()) return;
  std::printf("\n%10s %14s\n", "soldiers", "ms per frame");
  for (auto [n, ms] : frames)
    std::printf("%10d %14.3f\n", n, ms);
  if (frames.count(500))
    std::printf("the window's own CPU per frame at 500 soldiers: %.3f ms (target: at most 2 ms)\n",
                frames[500]);
}

}  // namespace
}  // namespace kale

int main(int argc, char** argv) {
  kale::bench::FastestRuns reporter({"DrawnFrame"}, "soldiers", "ms_per_frame", kale::PrintSummary);
  return kale::bench::RunAll(argc, argv, reporter);
}
