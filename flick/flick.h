// The flick record: the samples of the current flick and the state machine
// that starts, continues and ends a flick. Uses no window-system type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum FlickState : std::uint8_t {
  FlickIdle = 0,
  FlickSpinning = 1,
  FlickSettling = 2,
};

// One record per process, written only by FlickOnWheel and FlickOnTick.
extern FlickState g_flickState;
extern std::vector<std::int32_t> g_times;      // clock readings, ms
extern std::vector<std::int32_t> g_deltas;     // wheel deltas, widened from 16 bits
extern std::vector<std::int32_t> g_positions;  // running totals of this flick

// Records one wheel notification as one sample; never throws.
void FlickOnWheel(std::int16_t delta) noexcept;
// One timer tick; true exactly when this tick has ended the flick.
bool FlickOnTick() noexcept;

// Reads of the record in place. Inline: the graph and the export call
// them for every sample.
inline std::size_t FlickSampleCount() noexcept { return g_times.size(); }
inline std::int32_t FlickTimeAt(std::size_t i) noexcept { return g_times[i]; }
inline std::int32_t FlickDeltaAt(std::size_t i) noexcept { return g_deltas[i]; }
inline std::int32_t FlickPositionAt(std::size_t i) noexcept { return g_positions[i]; }
inline std::int32_t FlickFirstTime() noexcept { return g_times[0]; }

// The millisecond clock read once per FlickOnWheel: the low 32 bits of the
// real time elapsed since process start, read as signed. Tests put their own
// readings in its place; FlickSetClock returns the clock it replaced.
using FlickClock = std::int32_t (*)();
std::int32_t FlickElapsedMs() noexcept;
FlickClock FlickSetClock(FlickClock clock) noexcept;

// Two's-complement 32-bit arithmetic, wrapping on overflow without
// undefined behaviour: the record and its readers rely on it.
constexpr std::int32_t Wrap32(std::uint32_t v) noexcept {
  return static_cast<std::int32_t>(v);
}
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) noexcept {
  return Wrap32(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) noexcept {
  return Wrap32(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) noexcept {
  return Wrap32(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
