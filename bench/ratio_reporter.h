// Runs the registered benchmarks, each repeated and the repetitions of all
// of them interleaved, and keeps each one's fastest real time per iteration,
// so that a program can print the ratio of two measured in the same run.
// The fastest repetition is the one least disturbed by the rest of the
// machine (other processes, the disk writing back earlier files).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The statistic the ratios use; register it with
// ->ComputeStatistics("min", &FastestOf).
inline double FastestOf(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text: the output usually goes to a log, not a terminal.
  RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

  // Real time per iteration by function name: the fastest of the
  // repetitions, or the one run there is.
  std::map<std::string, double> perIteration;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
        perIteration[name] = run.GetAdjustedRealTime();
        fastest_[name] = true;
      } else if (run.run_type == Run::RT_Iteration && !fastest_[name]) {
        perIteration[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::map<std::string, bool> fastest_;
};

// Runs the benchmarks with interleaved repetitions unless the command line
// says otherwise; returns false on an unknown argument.
inline bool RunInterleaved(int argc, char** argv, RatioReporter& reporter) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}
