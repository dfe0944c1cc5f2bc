// The recorder's clock on Windows: real elapsed milliseconds with 1 ms
// resolution, not the 15.6 ms steps of the system time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "flick/flick.h"
#include "platform/win32api.h"

namespace {

// libstdc++ takes its steady clock from the monotonic clock only when the
// toolchain provides one (MinGW's posix-threads variant, over
// QueryPerformanceCounter); otherwise it falls back to the system time.
#ifndef _GLIBCXX_USE_CLOCK_MONOTONIC
#error "std::chrono::steady_clock is the system time here: use the posix-threads MinGW compiler"
#endif

TEST(WindowsClock, SteadyClockStepsAreFinerThanAMillisecond) {
  using Clock = std::chrono::steady_clock;
  auto smallest = Clock::duration::max();
  const auto start = Clock::now();
  auto last = start;
  while (Clock::now() - start < std::chrono::milliseconds(50)) {
    const auto now = Clock::now();
    if (now != last && now - last < smallest) smallest = now - last;
    last = now;
  }
  EXPECT_LT(smallest, std::chrono::microseconds(100));
}

// Read in a busy loop over 60 ms, the recorder's clock shows the
// milliseconds one by one. (A reading may be skipped when the loop loses
// the processor; a 15.6 ms clock would show only about four readings.)
TEST(WindowsClock, ElapsedMillisecondsAdvanceOneByOne) {
  const std::int32_t first = FlickElapsedMs();
  std::int32_t last = first;
  int oneMsSteps = 0;
  std::int32_t largest = 0;
  while (WrapSub(last, first) < 60) {
    const std::int32_t now = FlickElapsedMs();
    const std::int32_t step = WrapSub(now, last);
    ASSERT_GE(step, 0) << "the clock went back";
    if (step == 1) ++oneMsSteps;
    if (step > largest) largest = step;
    last = now;
  }
  EXPECT_GE(oneMsSteps, 40) << "largest step " << largest << " ms";
}

// It runs at the pace of real time, as the system's own tick count does.
TEST(WindowsClock, KeepsPaceWithTheTickCount) {
  const ULONGLONG tickBefore = ::GetTickCount64();
  const std::int32_t before = FlickElapsedMs();
  ::Sleep(200);
  const std::int32_t after = FlickElapsedMs();
  const ULONGLONG tickAfter = ::GetTickCount64();
  const auto ticks = static_cast<std::int64_t>(tickAfter - tickBefore);
  EXPECT_NEAR(WrapSub(after, before), ticks, 20);
  EXPECT_GE(WrapSub(after, before), 200);
}

}  // namespace
