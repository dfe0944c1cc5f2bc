// A notification whose sample cannot get memory: FlickOnWheel must not
// throw, the three sequences keep one length and the state stays one from
// which a later notification continues a non-empty flick or starts a new
// one. The failure is injected by this program's own global operator new,
// which fails on request.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "export/flickexport.h"
#include "flick/flick.h"
#include "record_fixture.h"

namespace {

// Allocations still allowed before the next one fails; negative: no limit.
long g_allowed = -1;
// Allocations asked for while a limit was set.
long g_attempts = 0;

void* Allocate(std::size_t size) {
  if (g_allowed >= 0) {
    ++g_attempts;
    if (g_allowed == 0) throw std::bad_alloc();
    --g_allowed;
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Runs FlickOnWheel with only `allowed` allocations granted; returns how
// many it asked for.
long WheelWithAllowance(std::int16_t delta, long allowed) {
  g_attempts = 0;
  g_allowed = allowed;
  FlickOnWheel(delta);
  g_allowed = -1;
  return g_attempts;
}

void ExpectConsistent() {
  ASSERT_EQ(g_times.size(), g_deltas.size());
  ASSERT_EQ(g_times.size(), g_positions.size());
  ASSERT_TRUE(g_flickState == FlickIdle || g_flickState == FlickSpinning ||
              g_flickState == FlickSettling)
      << static_cast<int>(g_flickState);
  if (g_flickState != FlickIdle) {
    ASSERT_GE(g_times.size(), 1u) << "a flick under way has a sample";
  }
  for (std::size_t i = 0; i < g_positions.size(); ++i) {
    const std::int32_t before = i == 0 ? 0 : g_positions[i - 1];
    ASSERT_EQ(g_positions[i], WrapAdd(before, g_deltas[i])) << "sample " << i;
  }
}

// Sequences with no spare room, so that the next append must allocate.
void ReleaseStorage() {
  std::vector<std::int32_t>().swap(g_times);
  std::vector<std::int32_t>().swap(g_deltas);
  std::vector<std::int32_t>().swap(g_positions);
}

using FlickOutOfMemory = RecordTest;

TEST_F(FlickOutOfMemory, TheInjectionFails) {
  g_allowed = 0;
  EXPECT_THROW(static_cast<void>(new int(1)), std::bad_alloc);
  g_allowed = -1;
  int* p = new int(2);
  EXPECT_EQ(*p, 2);
  delete p;
}

TEST_F(FlickOutOfMemory, StartingAFlickLeavesItUnstartedOrStarted) {
  for (long allowed = 0; allowed < 3; ++allowed) {
    SCOPED_TRACE(allowed);
    // An ended flick whose storage is gone.
    ReleaseStorage();
    g_flickState = FlickIdle;
    ScriptedClock::Queue(100);
    const long attempts = WheelWithAllowance(120, allowed);
    EXPECT_GT(attempts, allowed) << "the failure was reached";
    ExpectConsistent();
    // The next notification, with memory, starts a flick of its own.
    WheelAt(200, -120);
    ExpectConsistent();
    EXPECT_EQ(g_flickState, FlickSpinning);
    EXPECT_EQ(Positions().back(), -120) << "a new flick, or the old one continued";
    if (FlickSampleCount() == 1) {
      EXPECT_EQ(Times(), (std::vector<std::int32_t>{200}));
    }
  }
}

TEST_F(FlickOutOfMemory, AFlickUnderWayGoesOn) {
  for (const FlickState state : {FlickSpinning, FlickSettling}) {
    for (long allowed = 0; allowed < 3; ++allowed) {
      SCOPED_TRACE(testing::Message() << "state " << int(state) << " allowed " << allowed);
      ClearRecord();
      ReleaseStorage();
      for (int i = 0; i < 16; ++i) WheelAt(i, 120);  // fills the first reservation
      if (state == FlickSettling) FlickOnTick();
      ASSERT_EQ(g_flickState, state);
      ASSERT_EQ(g_times.size(), g_times.capacity()) << "the next append must allocate";
      const std::vector<std::int32_t> times = Times();
      const std::vector<std::int32_t> positions = Positions();

      ScriptedClock::Queue(99);
      const long attempts = WheelWithAllowance(-240, allowed);
      EXPECT_GT(attempts, allowed) << "the failure was reached";
      ExpectConsistent();
      EXPECT_NE(g_flickState, FlickIdle) << "the flick is not lost";
      const std::size_t n = FlickSampleCount();
      ASSERT_GE(n, times.size());
      ASSERT_LE(n, times.size() + 1);
      for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(FlickTimeAt(i), times[i]);
        EXPECT_EQ(FlickPositionAt(i), positions[i]);
      }

      // With memory again the same flick continues.
      WheelAt(100, 120);
      ExpectConsistent();
      EXPECT_EQ(FlickSampleCount(), n + 1);
      EXPECT_EQ(FlickFirstTime(), 0);
    }
  }
}

// Notifications and ticks in random order, each allocation failing with
// some chance: the record stays consistent after every step.
TEST_F(FlickOutOfMemory, RandomFailuresKeepTheRecordConsistent) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, 99);
  for (int sequence = 0; sequence < 200; ++sequence) {
    ClearRecord();
    ReleaseStorage();
    for (int step = 0; step < 300; ++step) {
      const int what = pick(rng);
      if (what < 25) {
        const bool ended = FlickOnTick();
        if (ended) {
          ASSERT_EQ(g_flickState, FlickIdle);
        }
      } else {
        const FlickState before = g_flickState;
        const std::size_t count = FlickSampleCount();
        if (what % 4 == 0) {
          ReleaseStorage();  // makes the append allocate, and empties the record
          if (before != FlickIdle) g_flickState = FlickIdle;
        }
        ScriptedClock::Queue(step);
        const long allowed = what < 60 ? -1 : pick(rng) % 3;
        g_allowed = allowed;
        FlickOnWheel(static_cast<std::int16_t>(what * 100 - 5000));
        g_allowed = -1;
        if (allowed < 0) {
          ASSERT_EQ(g_flickState, FlickSpinning);
          if (before != FlickIdle && what % 4 != 0) {
            ASSERT_EQ(FlickSampleCount(), count + 1);
          }
        }
      }
      ExpectConsistent();
      if (HasFatalFailure()) return;
    }
  }
}

// Without memory for its large buffer the export writes the same bytes
// through a small one.
TEST_F(FlickOutOfMemory, ExportWritesEverythingWithoutMemory) {
  std::string expected;
  char line[64];
  for (int i = 0; i < 5000; ++i) {
    WheelAt(1000 + 7 * i, static_cast<std::int16_t>(i % 2 ? -32768 : 32767));
    const int n = std::snprintf(line, sizeof line, "%d\t%d\t%d\r\n", 7 * i, FlickDeltaAt(i),
                                FlickPositionAt(i));
    expected.append(line, static_cast<std::size_t>(n));
  }
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  g_attempts = 0;
  g_allowed = 0;
  const int error = FlickWriteSamples(f);
  g_allowed = -1;
  EXPECT_EQ(error, 0);
  EXPECT_GT(g_attempts, 0) << "the large buffer was asked for";
  std::rewind(f);
  std::string written;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) written.append(block, n);
  std::fclose(f);
  EXPECT_TRUE(written == expected) << written.size() << " bytes instead of " << expected.size();
}

}  // namespace
