// The flick recorder: its state machine, the running totals, the clock
// readings it stores, and the real clock behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "flick/flick.h"
#include "record_fixture.h"

namespace {

// Drives the recorder with notifications and ticks and checks the record it keeps. WheelAt queues
// a clock reading and then calls FlickOnWheel, which takes it; Times, Deltas and Positions read
// the samples back. A notification makes the state spinning, the first tick after it settling and
// the second idle, while the samples stay until a notification in the idle state starts a new
// flick. Other cases use the real clock, and the last runs the recorder beside a separately
// written model.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The record as static initialisation left it, looked at before any test
// can change it.
const bool kStartsIdleAndEmpty = g_flickState == FlickIdle && g_times.empty() &&
                                 g_deltas.empty() && g_positions.empty();

TEST(FlickStartUp, RecordStartsIdleAndEmpty) { EXPECT_TRUE(kStartsIdleAndEmpty); }

// ---- State machine

struct EventCase {
  const char* name;
  const char* events;  // W: a notification (delta 120), T: a tick
  const char* tickResults;  // one letter per tick: f or t
  // The state after the last event.
  FlickState finalState;
  // Samples held at the end, which are those of the latest flick only: "WWTTW" records three but
  // ends with 1.
  std::size_t count;
};

class FlickEvents : public RecordTest, public ::testing::WithParamInterface<EventCase> {};

// Plays the letters in order. In "WTWTT" the second W takes the state from settling back to
// spinning, so the count of ticks starts again: the results are f, f, t and both samples belong to
// one flick.
TEST_P(FlickEvents, FollowTheStateTable) {
  const EventCase& c = GetParam();
  std::string results;
  std::int32_t now = 1000;
  for (const char* e = c.events; *e != 0; ++e) {
    if (*e == 'W') {
      WheelAt(now, 120);
      // Only a notification moves the time on, since a tick takes no reading.
      now += 8;
      EXPECT_EQ(g_flickState, FlickSpinning) << "after event " << (e - c.events);
    } else if (*e == 'T') {
      results += FlickOnTick() ? 't' : 'f';
    }
  }
  EXPECT_EQ(results, c.tickResults);
  EXPECT_EQ(g_flickState, c.finalState);
  EXPECT_EQ(FlickSampleCount(), c.count);
  // The three sequences grow together, one entry in each per notification.
  EXPECT_EQ(g_deltas.size(), c.count);
  EXPECT_EQ(g_positions.size(), c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlickEvents,
    ::testing::Values(
        EventCase{"TicksBeforeAnyNotification", "TTTTT", "fffff", FlickIdle, 0},
        EventCase{"OneNotificationSpins", "W", "", FlickSpinning, 1},
        EventCase{"FirstTickSettles", "WT", "f", FlickSettling, 1},
        EventCase{"SecondTickEnds", "WTT", "ft", FlickIdle, 1},
        EventCase{"FurtherTicksStayIdle", "WTTTTT", "ftfff", FlickIdle, 1},
        EventCase{"NotificationWhileSettlingContinues", "WTW", "f", FlickSpinning, 2},
        EventCase{"OneFlickOfTwoSamples", "WTWTT", "fft", FlickIdle, 2},
        EventCase{"NotificationsWithoutTicksAreOneFlick", "WWWWW", "", FlickSpinning, 5},
        EventCase{"NotificationAfterTheEndStartsAFlick", "WWTTW", "ft", FlickSpinning, 1},
        EventCase{"SecondFlickEnds", "WTTWWTT", "ftft", FlickIdle, 2}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST_F(RecordTest, TicksLeaveTheSamplesAlone) {
  WheelAt(500, -360);
  // The first two ticks end the flick and the other three find it idle; none of them may drop the
  // sample.
  for (int i = 0; i < 5; ++i) FlickOnTick();
  EXPECT_EQ(Times(), (std::vector<std::int32_t>{500}));
  EXPECT_EQ(Deltas(), (std::vector<std::int32_t>{-360}));
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{-360}));
  EXPECT_EQ(FlickFirstTime(), 500);
  EXPECT_EQ(ScriptedClock::Reads(), 1) << "ticks read no clock";
}

TEST_F(RecordTest, NewFlickEmptiesTheRecord) {
  WheelAt(100, 120);
  WheelAt(116, 120);
  WheelAt(132, 120);
  FlickOnTick();
  // This second tick ends the flick. Without it the next notification would be added as a fourth
  // sample with a total of 310.
  EXPECT_TRUE(FlickOnTick());
  WheelAt(9000, -50);
  EXPECT_EQ(Times(), (std::vector<std::int32_t>{9000}));
  EXPECT_EQ(Deltas(), (std::vector<std::int32_t>{-50}));
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{-50})) << "the total starts again from 0";
  EXPECT_EQ(FlickFirstTime(), 9000);
}

// ---- Running totals

struct TotalsCase {
  const char* name;
  std::vector<std::int16_t> deltas;
  std::vector<std::int32_t> totals;
};

class FlickTotals : public RecordTest, public ::testing::WithParamInterface<TotalsCase> {};

// No tick comes between the notifications, so all the deltas of a case fall into one flick.
TEST_P(FlickTotals, SumTheDeltasOfTheFlick) {
  const TotalsCase& c = GetParam();
  std::vector<std::int32_t> widened;
  for (std::int16_t d : c.deltas) {
    WheelAt(0, d);
    // The record holds 32-bit deltas, so the 16-bit input is widened, sign kept, before the
    // comparison.
    widened.push_back(d);
  }
  EXPECT_EQ(Deltas(), widened);
  EXPECT_EQ(Positions(), c.totals);
}

// Int16Max and Int16Min pass the 16-bit range on the second sample, 65534 and -65536, so a total
// kept in 16 bits would fail.
INSTANTIATE_TEST_SUITE_P(
    Table, FlickTotals,
    ::testing::Values(TotalsCase{"FirstSample", {120}, {120}},
                      TotalsCase{"BackToZero", {120, 120, -240}, {120, 240, 0}},
                      TotalsCase{"ZeroIsASample", {0, 0}, {0, 0}},
                      TotalsCase{"Int16Max", {32767, 32767}, {32767, 65534}},
                      TotalsCase{"Int16Min", {-32768, -32768}, {-32768, -65536}},
                      TotalsCase{"Mixed", {-1, 1, -32768, 32767}, {-1, 0, -32768, -1}}),
    [](const ::testing::TestParamInfo<TotalsCase>& info) { return std::string(info.param.name); });

TEST_F(RecordTest, TotalPastTheSignedLimitWrapsToTheNegativeEnd) {
  // 65538 notches of 32767 reach 2147483646, one below the limit.
  for (int i = 0; i < 65538; ++i) WheelAt(i, 32767);
  // The steps below count from this exact value, so the test stops here if it is not reached.
  ASSERT_EQ(g_positions.back(), kMax - 1);
  WheelAt(0, 1);
  EXPECT_EQ(g_positions.back(), kMax);
  WheelAt(0, 1);
  EXPECT_EQ(g_positions.back(), kMin);
  WheelAt(0, -1);
  EXPECT_EQ(g_positions.back(), kMax) << "and back again";
  // From kMax, one step reaches kMin and the other 32766 go on from there.
  WheelAt(0, 32767);
  EXPECT_EQ(g_positions.back(), kMin + 32766);
}

TEST_F(RecordTest, TotalBelowTheSignedLimitWrapsToThePositiveEnd) {
  // 65536 times -32768 is exactly -2147483648, so the next step down is the first to wrap.
  for (int i = 0; i < 65536; ++i) WheelAt(i, -32768);
  ASSERT_EQ(g_positions.back(), kMin);
  WheelAt(0, -1);
  EXPECT_EQ(g_positions.back(), kMax);
  EXPECT_EQ(FlickSampleCount(), 65537u);
}

// ---- Clock readings

struct ClockCase {
  const char* name;
  std::vector<std::int32_t> readings;
};

class FlickClockReadings : public RecordTest, public ::testing::WithParamInterface<ClockCase> {};

// Readings are neither sorted nor corrected. The first time is the first one stored, not the
// smallest: in Decreasing it is 500 although -3 follows.
TEST_P(FlickClockReadings, AreStoredAsGiven) {
  const ClockCase& c = GetParam();
  for (std::int32_t r : c.readings) WheelAt(r, 120);
  EXPECT_EQ(Times(), c.readings);
  EXPECT_EQ(FlickFirstTime(), c.readings.front());
  EXPECT_EQ(ScriptedClock::Reads(), static_cast<int>(c.readings.size()))
      << "one clock read per notification";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlickClockReadings,
    ::testing::Values(ClockCase{"Increasing", {1000, 1016, 1040}},
                      ClockCase{"Equal", {77, 77, 77}},
                      ClockCase{"Decreasing", {500, 499, 0, -3}},
                      ClockCase{"AcrossTheSignedWrap", {kMax - 1, kMax, kMin, kMin + 15}},
                      ClockCase{"AcrossZero", {-16, -1, 0, 16}},
                      ClockCase{"ExtremesOnly", {kMin, kMax, kMin}}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// The recorder's own clock: elapsed real time since start-up, not the
// processor time that the C library's clock() gives on Linux.
double ProcessCpuMs() {
#ifdef _WIN32
  // The C library's clock() on Windows counts elapsed time, so the processor time is asked of the
  // system instead.
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  // A FILETIME holds a count of 100 ns units in two 32-bit halves; they are joined here, and 10000
  // units make one millisecond.
  const auto ticks = [](const FILETIME& f) {
    return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
#else
  return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// Taken during static initialisation, as the recorder's zero is.
const auto kNearStartUp = std::chrono::steady_clock::now();

// The order of static initialisation between source files is not fixed, so the recorder's zero may
// lie a little before or after kNearStartUp. The 50 ms allow for that.
TEST(FlickRealClock, CountsFromStartUp) {
  const std::int32_t reading = FlickElapsedMs();
  const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - kNearStartUp)
                              .count();
  EXPECT_GE(reading, 0);
  EXPECT_LE(reading, sinceStart + 50) << "the zero is taken at start-up, not at boot";
}

// A sleep lasts at least the time asked for, so elapsed time must grow by 50 ms or more, while a
// clock of processor time would hardly move. The upper bound is wide because a busy machine may
// wake the thread late.
TEST(FlickRealClock, IsElapsedTimeNotProcessorTime) {
  const double cpuBefore = ProcessCpuMs();
  const std::int32_t before = FlickElapsedMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::int32_t after = FlickElapsedMs();
  const double cpuAfter = ProcessCpuMs();
  // WrapSub gives the right difference even if the reading passes the signed limit between the two
  // calls.
  EXPECT_GE(WrapSub(after, before), 50);
  EXPECT_LT(WrapSub(after, before), 5000);
  EXPECT_LT(cpuAfter - cpuBefore, 40.0) << "sleeping used no processor time";
}

TEST(FlickRealClock, IsWhatANotificationReads) {
  // A plain TEST has no fixture to empty the record or set the clock, so both are done by hand,
  // here and at the end.
  ClearRecord();
  FlickSetClock(nullptr);  // the real clock
  const std::int32_t before = FlickElapsedMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  FlickOnWheel(120);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::int32_t after = FlickElapsedMs();
  ASSERT_EQ(FlickSampleCount(), 1u);
  // With a sleep on each side of the notification, the stored time must lie at least 20 ms from
  // both readings. A time taken at either end would fail one of the two checks.
  EXPECT_GE(WrapSub(FlickTimeAt(0), before), 20);
  EXPECT_GE(WrapSub(after, FlickTimeAt(0)), 20);
  ClearRecord();
}

// Each call returns the clock it replaces: the real one, then the scripted one, then the real one
// again, which shows what null had installed. The first check relies on earlier tests having put
// the real clock back, and this test leaves it in place too.
TEST(FlickRealClock, SetClockReturnsTheClockReplaced) {
  const FlickClock original = FlickSetClock(&ScriptedClock::Read);
  EXPECT_EQ(original, &FlickElapsedMs);
  EXPECT_EQ(FlickSetClock(nullptr), &ScriptedClock::Read);
  EXPECT_EQ(FlickSetClock(nullptr), &FlickElapsedMs) << "null puts the real clock back";
}

// ---- Against a reference model

// The record as the rules describe it, with the totals summed in 64 bits
// and reduced to 32 afterwards.
struct ModelRecord {
  int state = 0;  // 0 idle, 1 spinning, 2 settling
  std::vector<std::int32_t> times, deltas, positions;
  std::int64_t total = 0;

  // A notification in the idle state empties the record first; in the other two states it adds to
  // the flick. Either way the state becomes spinning.
  void Wheel(std::int32_t now, std::int16_t delta) {
    if (state == 0) {
      times.clear();
      deltas.clear();
      positions.clear();
      total = 0;
    }
    total += delta;
    // Takes the low 32 bits and reads them as a signed number. A total of 2147483648 has the low
    // half 0x80000000 and becomes -2147483648; a total of -1 has 0xFFFFFFFF and becomes -1. The
    // 64-bit total itself is left unreduced.
    const std::uint32_t low = static_cast<std::uint32_t>(total & 0xFFFFFFFF);
    const std::int64_t wrapped = low >= 0x80000000u ? static_cast<std::int64_t>(low) - 0x100000000
                                                    : static_cast<std::int64_t>(low);
    times.push_back(now);
    deltas.push_back(delta);
    positions.push_back(static_cast<std::int32_t>(wrapped));
    state = 1;
  }
  // True only for the tick that takes settling to idle; a tick while idle changes nothing.
  bool Tick() {
    if (state == 1) {
      state = 2;
      return false;
    }
    if (state == 2) {
      state = 0;
      return true;
    }
    return false;
  }
};

TEST_F(RecordTest, MatchesTheReferenceModelOverRandomSequences) {
  // A fixed seed repeats the same run with a given standard library, so the sequence and step in a
  // failure message can be found again.
  std::mt19937 rng(20261218);
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_int_distribution<int> anyDelta(-32768, 32767);
  const std::int16_t usual[] = {120, -120, 240, 0, 1, -1, 32767, -32768};
  for (int sequence = 0; sequence < 400; ++sequence) {
    // The previous sequence may have stopped in the middle of a flick, so the record is cleared
    // whenever a new model is made.
    ClearRecord();
    ModelRecord model;
    std::int32_t now = static_cast<std::int32_t>(rng());  // anywhere, the wrap included
    const int tickShare = 10 + pick(rng) / 2;             // 10..59 % of events are ticks
    // From 1 to 199 events. Totals stay within 199 * 32768 = 6520832, so wrapping of the total is
    // left to the two limit tests above.
    const int length = 1 + pick(rng) * 2;
    for (int step = 0; step < length; ++step) {
      if (pick(rng) < tickShare) {
        // Both sides take the tick in this one comparison, which keeps the recorder and the model
        // in step.
        ASSERT_EQ(FlickOnTick(), model.Tick()) << "sequence " << sequence << " step " << step;
      } else {
        // One draw chooses both delta and time. Kind 41 takes usual[1], -120, and moves the time
        // on by 41 % 17 = 7 ms; kind 75 takes a random delta and moves on by 7 ms; from 90 up the
        // delta is random and the time jumps anywhere, backwards included.
        const int kind = pick(rng);
        const std::int16_t delta = kind < 70 ? usual[kind % 8]
                                             : static_cast<std::int16_t>(anyDelta(rng));
        now = kind < 90 ? WrapAdd(now, kind % 17) : static_cast<std::int32_t>(rng());
        WheelAt(now, delta);
        model.Wheel(now, delta);
      }
      // Compared as numbers, so the values of FlickState must stay 0 idle, 1 spinning and 2
      // settling, as in the model.
      ASSERT_EQ(static_cast<int>(g_flickState), model.state) << "sequence " << sequence;
      ASSERT_EQ(FlickSampleCount(), model.times.size()) << "sequence " << sequence;
      ASSERT_EQ(Times(), model.times) << "sequence " << sequence;
      ASSERT_EQ(Deltas(), model.deltas) << "sequence " << sequence;
      ASSERT_EQ(Positions(), model.positions) << "sequence " << sequence;
      // A sequence that opens with ticks has no sample yet, and so no first time to compare.
      if (!model.times.empty()) {
        ASSERT_EQ(FlickFirstTime(), model.times.front());
      }
    }
  }
}

}  // namespace
