// Whole seeded bot matches, played by the runner exactly as `kale-sim --level L --seed S
// --matches 1 --stats` plays them: one match on each of levels 1 to 5, and ten matches in one
// run from level 1 through the rotation (each scene load and reload included). Each reports the
// game seconds played per CPU second of the whole run (start-up, loads, the bot and the match
// watcher included) and, from the runner's --stats, the longest frame and the longest scene load.
//
// One iteration is one whole run; repetitions come from --benchmark_repetitions, and the
// summary keeps the fastest repetition's speed and the longest frame and load seen in any.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sim/frame_stats.h"
#include "apps/sim/runner.h"
#include "bench/fastest_runs.h"
#include "engine/log.h"

namespace kale {
namespace {

constexpr int kSeed = 1;

void Play(benchmark::State& state, int level, int matches) {
  std::vector<std::string> args{"--level",   std::to_string(level),
                                "--seed",    std::to_string(kSeed),
                                "--matches", std::to_string(matches),
                                "--seconds", std::to_string(600 * matches),
                                "--stats",   "--json"};
  double gameSeconds = 0, cpuSeconds = 0, longestFrame = 0, longestLoad = 0, allocs = 0;
  int reported = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    SimTotals totals;
    double started = CpuMilliseconds();
    int code = RunSim(args, out, err, &totals);
    cpuSeconds += (CpuMilliseconds() - started) / 1e3;
    gameSeconds += totals.gameSeconds;
    if (code != 0) {
      state.SkipWithError(("kale-sim failed: " + err.str()).c_str());
      return;
    }
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("{\"match\"", 0) != 0) continue;
      auto j = nlohmann::json::parse(line);
      longestFrame = std::max(longestFrame, j["frame_ms_max"].get<double>());
      longestLoad = std::max(longestLoad, j["load_ms"].get<double>());
      allocs = std::max(allocs, j["allocs_per_frame"].get<double>());
      ++reported;
    }
  }
  if (reported != matches * int(state.iterations())) {
    state.SkipWithError("the run did not end the matches it was asked for");
    return;
  }
  state.counters["level"] = level;
  state.counters["matches"] = matches;
  state.counters["game_s_per_cpu_s"] = gameSeconds / cpuSeconds;
  state.counters["frame_ms_max"] = longestFrame;
  state.counters["load_ms_max"] = longestLoad;
  state.counters["allocs_per_frame"] = allocs;  // the most of any match
}

void BM_Match(benchmark::State& state) {
  Play(state, int(state.range(0)), 1);
}
BENCHMARK(BM_Match)->ArgName("level")->DenseRange(1, 5)->Iterations(1)->Unit(
    benchmark::kMillisecond);

void BM_TenMatches(benchmark::State& state) {
  Play(state, 1, 10);
}
BENCHMARK(BM_TenMatches)->Iterations(1)->Unit(benchmark::kMillisecond);

// Google Benchmark's table, then per case the fastest repetition's speed and the longest frame
// and load of all repetitions, beside the targets.
class MatchSummary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      auto counter = [&](const char* name) { return run.counters.at(name).value; };
      std::string name = run.run_name.function_name == "BM_TenMatches"
                             ? "10 from level 1"
                             : "level " + std::to_string(int(counter("level")));
      auto found =
          std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.first == name; });
      Row& row = found != rows_.end() ? found->second : rows_.emplace_back(name, Row{}).second;
      row.speed = std::max(row.speed, counter("game_s_per_cpu_s"));
      row.frame = std::max(row.frame, counter("frame_ms_max"));
      row.load = std::max(row.load, counter("load_ms_max"));
      row.allocs = std::max(row.allocs, counter("allocs_per_frame"));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %18s %18s %14s %18s\n", "seed 1", "game s / CPU s", "longest frame ms",
                "longest load ms", "allocs per frame");
    for (const auto& [name, r] : rows_)
      std::printf("%-16s %17.0fx %18.2f %14.2f %18.1f\n", name.c_str(), r.speed, r.frame, r.load,
                  r.allocs);
    std::printf(
        "targets: ten matches at 1000x or more, level 5 at 500x or more; no frame over 4 ms; "
        "no load over 20 ms; no allocation in a frame that creates nothing\n");
  }

 private:
  struct Row {
    double speed = 0, frame = 0, load = 0, allocs = 0;
  };
  std::vector<std::pair<std::string, Row>> rows_;  // in the order the cases ran
};

}  // namespace
}  // namespace kale

int main(int argc, char** argv) {
  // The runner's start-up lines (the store SDKs saying hello) would fill the table.
  kale::SetConsoleLogLevel(kale::LogLevel::Warning);
  kale::MatchSummary reporter;
  return kale::bench::RunAll(argc, argv, reporter);
}
