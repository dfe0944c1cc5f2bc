// Replaces the recorder's clock, during static initialisation, by one that
// reads the same kind of clock once per sample, returns the same millisecond
// reading the shipped clock would (from a zero of its own, also taken at
// static initialisation) and keeps the reading in nanoseconds. At exit the
// readings go, one per line, to the file that DRAVIN_TIMES_FILE names. On
// Linux the nanoseconds are CLOCK_MONOTONIC's; on Windows the performance
// counter's, which Wine takes from CLOCK_MONOTONIC_RAW.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "flick/flick.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

std::int64_t NowNs() {
#ifdef _WIN32
  static const std::int64_t freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  const std::int64_t t = c.QuadPart;
  return t / freq * 1000000000 + t % freq * 1000000000 / freq;
#else
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#endif
}

// Room for every sample of the longest run the benchmarks make, reserved up
// front so that logging allocates nothing while the wheel turns.
constexpr std::size_t kCapacity = std::size_t{1} << 21;

struct TimesLog {
  std::int64_t zero = NowNs();
  std::vector<std::int64_t> readings;

  TimesLog() {
    readings.reserve(kCapacity);
    FlickSetClock(&Reading);
  }
  TimesLog(const TimesLog&) = delete;
  TimesLog& operator=(const TimesLog&) = delete;
  ~TimesLog() {
    const char* path = std::getenv("DRAVIN_TIMES_FILE");
    if (path == nullptr || *path == 0) return;
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    for (const std::int64_t t : readings) std::fprintf(out, "%lld\n", static_cast<long long>(t));
    std::fclose(out);
  }

  static std::int32_t Reading();
};

TimesLog g_log;

std::int32_t TimesLog::Reading() {
  const std::int64_t now = NowNs();
  if (g_log.readings.size() < kCapacity) g_log.readings.push_back(now);
  const auto ms = static_cast<std::uint64_t>((now - g_log.zero) / 1000000);
  return Wrap32(static_cast<std::uint32_t>(ms));
}

}  // namespace
