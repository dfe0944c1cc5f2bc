// Helpers shared by the core tests: a clock that gives chosen readings and
// a way to put the flick record into a chosen state.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

#include "flick/flick.h"

// Stands in for the millisecond clock: hands out queued readings in order
// and counts how often it was read. With the queue empty it repeats the
// last reading.
class ScriptedClock {
 public:
  static void Queue(std::initializer_list<std::int32_t> readings) {
    for (std::int32_t r : readings) Readings().push_back(r);
  }
  static void Queue(std::int32_t reading) { Readings().push_back(reading); }
  static int Reads() { return Count(); }
  static void Reset() {
    Readings().clear();
    Count() = 0;
    Last() = 0;
  }
  static std::int32_t Read() {
    ++Count();
    if (!Readings().empty()) {
      Last() = Readings().front();
      Readings().pop_front();
    }
    return Last();
  }

 private:
  static std::deque<std::int32_t>& Readings() {
    static std::deque<std::int32_t> q;
    return q;
  }
  static int& Count() {
    static int n = 0;
    return n;
  }
  static std::int32_t& Last() {
    static std::int32_t v = 0;
    return v;
  }
};

// Puts the record into a state no sequence of notifications would give
// cheaply (extreme values, chosen times): the readers only see the three
// sequences, so this is how their fixtures are built.
inline void SetRecord(FlickState state, std::vector<std::int32_t> times,
                      std::vector<std::int32_t> deltas, std::vector<std::int32_t> positions) {
  g_flickState = state;
  g_times = std::move(times);
  g_deltas = std::move(deltas);
  g_positions = std::move(positions);
}

// The record as static initialisation leaves it: idle, with no sample.
inline void ClearRecord() { SetRecord(FlickIdle, {}, {}, {}); }

// Every test starts from an idle, empty record read through the scripted
// clock, and leaves the real clock in place afterwards.
class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecord();
    ScriptedClock::Reset();
    previous_ = FlickSetClock(&ScriptedClock::Read);
  }
  void TearDown() override {
    FlickSetClock(previous_);
    ClearRecord();
  }

  // Records one notification read at the given clock reading.
  static void WheelAt(std::int32_t reading, std::int16_t delta) {
    ScriptedClock::Queue(reading);
    FlickOnWheel(delta);
  }

  static std::vector<std::int32_t> Times() {
    std::vector<std::int32_t> v;
    for (std::size_t i = 0; i < FlickSampleCount(); ++i) v.push_back(FlickTimeAt(i));
    return v;
  }
  static std::vector<std::int32_t> Deltas() {
    std::vector<std::int32_t> v;
    for (std::size_t i = 0; i < FlickSampleCount(); ++i) v.push_back(FlickDeltaAt(i));
    return v;
  }
  static std::vector<std::int32_t> Positions() {
    std::vector<std::int32_t> v;
    for (std::size_t i = 0; i < FlickSampleCount(); ++i) v.push_back(FlickPositionAt(i));
    return v;
  }

 private:
  FlickClock previous_ = nullptr;
};
