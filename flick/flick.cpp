#include "flick/flick.h"

#include <chrono>
#include <new>

FlickState g_flickState = FlickIdle;
std::vector<std::int32_t> g_times;
std::vector<std::int32_t> g_deltas;
std::vector<std::int32_t> g_positions;

namespace {

// Zero of the clock, taken during static initialisation, before any window.
const std::chrono::steady_clock::time_point g_clockZero =
    std::chrono::steady_clock::now();

FlickClock g_clock = &FlickElapsedMs;

// Makes room for one more sample in all three sequences, or in none: after
// a failure the sequences still have equal length.
bool ReserveOneMore() noexcept {
  try {
    for (auto* v : {&g_times, &g_deltas, &g_positions}) {
      if (v->size() == v->capacity()) v->reserve(v->size() < 16 ? 16 : v->size() * 2);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace

std::int32_t FlickElapsedMs() noexcept {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - g_clockZero)
                      .count();
  return Wrap32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}

FlickClock FlickSetClock(FlickClock clock) noexcept {
  FlickClock old = g_clock;
  g_clock = clock ? clock : &FlickElapsedMs;
  return old;
}

void FlickOnWheel(std::int16_t delta) noexcept {
  std::int32_t previous = 0;
  if (g_flickState == FlickIdle) {
    g_times.clear();
    g_deltas.clear();
    g_positions.clear();
  } else {
    previous = g_positions.back();
  }
  const std::int32_t now = g_clock();
  if (!ReserveOneMore()) {
    // No memory for the sample: it is lost. A flick already under way goes
    // on; one that was to start stays unstarted, with an empty record.
    return;
  }
  const std::int32_t widened = delta;
  g_times.push_back(now);
  g_deltas.push_back(widened);
  g_positions.push_back(WrapAdd(previous, widened));
  g_flickState = FlickSpinning;
}

bool FlickOnTick() noexcept {
  switch (g_flickState) {
    case FlickSpinning:
      g_flickState = FlickSettling;
      return false;
    case FlickSettling:
      g_flickState = FlickIdle;
      return true;
    case FlickIdle:
      break;
  }
  return false;
}
