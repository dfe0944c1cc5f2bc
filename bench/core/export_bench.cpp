// Writing a 1,000,000-sample record to a file with FlickWriteSamples,
// against writing the same bytes, prepared in memory beforehand, with one
// fwrite; both open and close the file. Measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "export/flickexport.h"
#include "flick/flick.h"
#include "bench/ratio_reporter.h"

namespace {

constexpr int kSamples = 1000000;

std::string g_path;
std::string g_bytes;

// Clock readings of a long flick: a few milliseconds apart, starting after
// some uptime.
std::int32_t g_now = 86400000;
std::mt19937 g_rng(1);
// A step is 0 to 15 ms, so neighbouring samples can share a time. Even a million steps of 15 take
// the clock only from 86.4 to 101.4 million, well inside 32 bits.
std::int32_t NextReading() {
  g_now += static_cast<std::int32_t>(g_rng() % 16);
  return g_now;
}

void BuildRecord() {
  FlickSetClock(&NextReading);
  const std::int16_t deltas[] = {120, 120, 120, -120, 240, 1, -1, 360};
  for (int i = 0; i < kSamples; ++i) FlickOnWheel(deltas[g_rng() % 8]);
  FlickSetClock(nullptr);
  // Two ticks with no wheel event between them end the flick; its samples can still be read below.
  FlickOnTick();
  FlickOnTick();
  char line[64];
  for (std::size_t i = 0; i < FlickSampleCount(); ++i) {
    // Three numbers of at most 11 characters, two tabs, CR LF and the terminator come to 38 bytes,
    // so a line fits in 64.
    const int n = std::snprintf(line, sizeof line, "%d\t%d\t%d\r\n",
                                static_cast<int>(WrapSub(FlickTimeAt(i), FlickFirstTime())),
                                static_cast<int>(FlickDeltaAt(i)), static_cast<int>(FlickPositionAt(i)));
    g_bytes.append(line, static_cast<std::size_t>(n));
  }
}

// Binary mode keeps each CR LF as written. A file that can't be opened gives an empty string,
// which then fails the comparison with the prepared bytes.
std::string ReadBack() {
  std::string bytes;
  std::FILE* f = std::fopen(g_path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char block[65536];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
  std::fclose(f);
  return bytes;
}

void BM_FlickWriteSamples(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (f == nullptr || FlickWriteSamples(f) != 0) state.SkipWithError("write failed");
    if (f != nullptr) std::fclose(f);
  }
  // Checked after the loop, so the reading isn't timed; it sees the file the last iteration left.
  if (ReadBack() != g_bytes) state.SkipWithError("the file differs from the prepared bytes");
}
BENCHMARK(BM_FlickWriteSamples)->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("min", &FastestOf);

void BM_Fwrite(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    // With an element size of 1, fwrite returns a byte count, so a short write shows.
    if (f == nullptr || std::fwrite(g_bytes.data(), 1, g_bytes.size(), f) != g_bytes.size()) {
      state.SkipWithError("write failed");
    }
    if (f != nullptr) std::fclose(f);
  }
}
BENCHMARK(BM_Fwrite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("min", &FastestOf);

}  // namespace

int main(int argc, char** argv) {
  const std::string name = "dravin-export-bench-" + std::to_string(std::random_device()()) + ".txt";
  g_path = (std::filesystem::temp_directory_path() / name).string();
  BuildRecord();
  std::printf("%zu samples, %zu bytes, written to %s\n", FlickSampleCount(), g_bytes.size(),
              g_path.c_str());
  RatioReporter reporter;
  const bool ran = RunInterleaved(argc, argv, reporter);
  std::remove(g_path.c_str());
  if (!ran) return 1;
  const double write = reporter.perIteration["BM_FlickWriteSamples"];
  const double fwrite = reporter.perIteration["BM_Fwrite"];
  // A benchmark filtered out on the command line reads as 0 here, and no ratio is printed. With 12
  // ms against 8 ms it prints 1.50.
  if (write > 0 && fwrite > 0) {
    std::printf("ratio write/fwrite = %.2f (target <= 2)\n", write / fwrite);
  }
  return 0;
}
