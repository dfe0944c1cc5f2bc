// FlickOnWheel per sample against its floor, one clock read and three
// appends onto vectors of 32-bit integers, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "flick/flick.h"
#include "bench/ratio_reporter.h"

namespace {

// Samples per flick: every flick ends after this many, so the record's
// storage is reused and stays in the cache, as in a real flick.
constexpr int kFlickLength = 4096;

void BM_FlickOnWheel(benchmark::State& state) {
  FlickSetClock(nullptr);
  std::int16_t delta = 120;
  benchmark::DoNotOptimize(delta);
  int n = 0;
  for (auto _ : state) {
    FlickOnWheel(delta);
    if (++n == kFlickLength) {
      n = 0;
      FlickOnTick();
      FlickOnTick();
    }
  }
  benchmark::DoNotOptimize(g_positions.data());
}
BENCHMARK(BM_FlickOnWheel)->Repetitions(5)->ComputeStatistics("min", &FastestOf);

void BM_Floor(benchmark::State& state) {
  std::vector<std::int32_t> times, deltas, positions;
  std::int16_t delta = 120;
  benchmark::DoNotOptimize(delta);
  std::int32_t total = 0;
  int n = 0;
  for (auto _ : state) {
    times.push_back(FlickElapsedMs());
    deltas.push_back(delta);
    total = WrapAdd(total, delta);
    positions.push_back(total);
    if (++n == kFlickLength) {
      n = 0;
      total = 0;
      times.clear();
      deltas.clear();
      positions.clear();
    }
  }
  benchmark::DoNotOptimize(positions.data());
}
BENCHMARK(BM_Floor)->Repetitions(5)->ComputeStatistics("min", &FastestOf);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  if (!RunInterleaved(argc, argv, reporter)) return 1;
  const double wheel = reporter.perIteration["BM_FlickOnWheel"];
  const double floor = reporter.perIteration["BM_Floor"];
  if (wheel > 0 && floor > 0) {
    std::printf("ratio FlickOnWheel/floor = %.2f (target <= 1.5)\n", wheel / floor);
  }
  return 0;
}
