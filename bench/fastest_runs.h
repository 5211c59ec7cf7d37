// What the benchmarks print after Google Benchmark's own table: for each case, the fastest
// repetition's cost per item, keyed by the case's size, for a summary side by side.
//
// Repetitions come from the command line (--benchmark_repetitions=N, one by default); on a busy
// machine, several repetitions and the fastest of them give the steadiest figure.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kale::bench {

// A console reporter that keeps, per group (the first of `groups` found in a benchmark's name)
// and size (the counter `sizeCounter`), the smallest value of `costCounter`, and calls
// `summary` with them once every benchmark has run.
class FastestRuns : public benchmark::ConsoleReporter {
 public:
  using Table = std::map<std::string, std::map<int, double>>;

  FastestRuns(std::vector<std::string> groups, std::string sizeCounter, std::string costCounter,
              std::function<void(Table&)> summary)
      : groups_(std::move(groups)),
        size_(std::move(sizeCounter)),
        cost_(std::move(costCounter)),
        summary_(std::move(summary)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto size = run.counters.find(size_);
      auto cost = run.counters.find(cost_);
      if (size == run.counters.end() || cost == run.counters.end()) continue;
      auto group = std::find_if(groups_.begin(), groups_.end(), [&](const std::string& g) {
        return run.benchmark_name().find(g) != std::string::npos;
      });
      if (group == groups_.end()) continue;
      auto [it, fresh] = table_[*group].emplace(int(size->second.value), cost->second.value);
      if (!fresh) it->second = std::min(it->second, cost->second.value);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    summary_(table_);
  }

 private:
  std::vector<std::string> groups_;
  std::string size_, cost_;
  std::function<void(Table&)> summary_;
  Table table_;
};

// The whole of a benchmark program's main with its reporter.
inline int RunAll(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace kale::bench
