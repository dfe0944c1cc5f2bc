// The sample export: the bytes FlickWriteSamples writes, its reports of a
// failed write, and the enabling of File, Save.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "export/flickexport.h"
#include "flick/flick.h"
#include "record_fixture.h"

namespace {

// Compares the bytes FlickWriteSamples produces with literal texts and with lines formatted
// independently by snprintf. A test fills the global record through SetRecord or WheelAt, then
// Export runs the writer on a temporary file and reads it back. Reference formats the same
// g_times, g_deltas and g_positions, so the record must not change between the two calls. The
// remaining tests follow the save flag as samples arrive and, outside Windows, the error codes
// from a device that is full.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Writes the record to a temporary binary file and returns what landed
// there.
std::string Export() {
  // tmpfile opens in binary update mode, so CR LF comes back untranslated and the stream can be
  // read after writing.
  std::FILE* f = std::tmpfile();
  if (f == nullptr) {
    // The ASSERT macros need a function returning void, so the failure is recorded here and an
    // empty string returned.
    ADD_FAILURE() << "no temporary file";
    return {};
  }
  const int error = FlickWriteSamples(f);
  EXPECT_EQ(error, 0);
  // rewind would flush too, but it returns no status, so a failed write would go unnoticed without
  // this check.
  EXPECT_EQ(std::fflush(f), 0);
  std::rewind(f);
  std::string bytes;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
  std::fclose(f);
  return bytes;
}

// The same lines as printf's "%d" gives them, with CR LF.
std::string Reference() {
  std::string out;
  // The longest line has three numbers of 11 characters, two tabs and CR LF, 37 bytes, so 64 is
  // enough.
  char line[64];
  for (std::size_t i = 0; i < g_times.size(); ++i) {
    // Subtracted in 64 bits, because the difference of two 32-bit times can overflow 32 bits.
    const long long dt = static_cast<long long>(g_times[i]) - g_times[0];
    // Brings the difference back into the 32-bit range as wrapping subtraction would. From kMin to
    // kMax it is 4294967295, which becomes -1. It never exceeds that magnitude, so one correction
    // is enough.
    const long long wrapped = dt > kMax ? dt - 4294967296LL : dt < kMin ? dt + 4294967296LL : dt;
    const int n = std::snprintf(line, sizeof line, "%d\t%d\t%d\r\n", static_cast<int>(wrapped),
                                static_cast<int>(g_deltas[i]), static_cast<int>(g_positions[i]));
    out.append(line, static_cast<std::size_t>(n));
  }
  return out;
}

using FlickExport = RecordTest;

// The three sequences must have equal length. Positions need not be sums of the deltas: the
// "Extremes" case pairs a delta of kMin with a position of kMax. The name becomes part of the test
// name, so it must be unique and alphanumeric.
struct FieldCase {
  const char* name;
  std::vector<std::int32_t> times, deltas, positions;
  const char* text;
};

class FlickExportFields : public RecordTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FlickExportFields, AreWrittenInFull) {
  const FieldCase& c = GetParam();
  SetRecord(FlickIdle, c.times, c.deltas, c.positions);
  EXPECT_EQ(Export(), c.text);
}

// The time cases pin down wrapping: from kMax - 5 to kMin + 10 is 16, and from kMin to 0 is
// -2147483648. The digit cases sit on both sides of length changes and include inner zeros, as in
// 10001, that must not be dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, FlickExportFields,
    ::testing::Values(
        FieldCase{"ThreeSamplesOfAFlick",
                  {1000, 1016, 1040},
                  {120, 120, -120},
                  {120, 240, 120},
                  "0\t120\t120\r\n16\t120\t240\r\n40\t-120\t120\r\n"},
        FieldCase{"OneNegativeSample", {123456}, {-120}, {-120}, "0\t-120\t-120\r\n"},
        FieldCase{"EmptyRecordWritesNothing", {}, {}, {}, ""},
        FieldCase{"Extremes",
                  {0, kMax},
                  {kMin, kMax},
                  {kMax, kMin},
                  "0\t-2147483648\t2147483647\r\n2147483647\t2147483647\t-2147483648\r\n"},
        FieldCase{"TimeAcrossTheSignedWrap",
                  {kMax - 5, kMin + 10, kMax},
                  {1, 2, 3},
                  {1, 3, 6},
                  "0\t1\t1\r\n16\t2\t3\r\n5\t3\t6\r\n"},
        FieldCase{"DifferenceItselfWraps",
                  {kMin, kMax, 0},
                  {0, -1, 10},
                  {0, -1, 9},
                  "0\t0\t0\r\n-1\t-1\t-1\r\n-2147483648\t10\t9\r\n"},
        FieldCase{"EarlierTimeIsNegative", {100, 90}, {-7, 7}, {-7, 0}, "0\t-7\t-7\r\n-10\t7\t0\r\n"},
        FieldCase{"PowersOfTen",
                  {0, 9, 10, 99, 100, 1000000000},
                  {-9, -10, -99, -100, 999999999, -1000000000},
                  {1, 10, 100, 1000, 10000, 100000},
                  "0\t-9\t1\r\n9\t-10\t10\r\n10\t-99\t100\r\n99\t-100\t1000\r\n"
                  "100\t999999999\t10000\r\n1000000000\t-1000000000\t100000\r\n"},
        FieldCase{"AroundGroupsOfFourDigits",
                  {0, 999, 1000, 9999, 10000, 99999999, 100000000},
                  {-999, -1000, -9999, -10000, -99999999, -100000000, -100000001},
                  {1001, 10001, 99990000, 99999998, 100000001, 2100000000, 2000000001},
                  "0\t-999\t1001\r\n999\t-1000\t10001\r\n1000\t-9999\t99990000\r\n"
                  "9999\t-10000\t99999998\r\n10000\t-99999999\t100000001\r\n"
                  "99999999\t-100000000\t2100000000\r\n100000000\t-100000001\t2000000001\r\n"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// Enough lines to fill the writer's 1 MiB buffer several times over, at
// every offset, with numbers of every length.
TEST_F(FlickExport, LargeRecordMatchesPrintf) {
  // The fixed seed gives the same record on every run, so a failure can be repeated.
  std::mt19937 rng(42);
  std::vector<std::int32_t> times, deltas, positions;
  std::int32_t t = static_cast<std::int32_t>(rng());
  for (int i = 0; i < 200000; ++i) {
    const unsigned kind = rng() % 8;
    // About one step in eight jumps by an arbitrary 32-bit amount; the others advance by 0 to 19.
    t = WrapAdd(t, kind == 0 ? static_cast<std::int32_t>(rng()) : static_cast<std::int32_t>(rng() % 20));
    times.push_back(t);
    const std::int32_t any = static_cast<std::int32_t>(rng());
    // Shifting by a random count varies the number of digits: a shift of 28 leaves values from -8
    // to 7.
    deltas.push_back(kind < 4 ? any >> (rng() % 32) : (kind & 1 ? 120 : -120));
    positions.push_back(kind == 7 ? (rng() % 2 ? kMin : kMax) : any);
  }
  SetRecord(FlickIdle, times, deltas, positions);
  const std::string expected = Reference();
  // Guards the test data: with a shorter text the buffer boundaries would no longer be crossed
  // often enough.
  ASSERT_GT(expected.size(), 3u << 20);
  // EXPECT_TRUE keeps a mismatch from printing megabytes of text.
  EXPECT_TRUE(Export() == expected) << "the export differs from printf's lines";
}

// Lines of the greatest length, around the numbers that fill the writer's
// block of 1 MiB once and twice.
TEST_F(FlickExport, LongestLinesAroundFullBlocks) {
  // With 28340 lines the text is 1048570 bytes, 6 short of 1 MiB; with 56680 it is 2097150, 2
  // short of 2 MiB. One more line crosses the boundary in both cases.
  for (const std::size_t around : {std::size_t{28340}, std::size_t{56680}}) {
    for (std::size_t n = around - 3; n <= around + 3; ++n) {
      std::vector<std::int32_t> times(n, kMin), deltas(n, kMin), positions(n, kMin);
      // With a first time of 0 the later differences are kMin, 11 characters long. If it were kMin
      // too, they would all be 0.
      times[0] = 0;
      SetRecord(FlickIdle, times, deltas, positions);
      const std::string expected = Reference();
      // The first line is 27 bytes because its time is the single digit 0; the others have the
      // full 37.
      ASSERT_EQ(expected.size(), 27 + (n - 1) * 37);
      EXPECT_TRUE(Export() == expected) << n << " lines";
    }
  }
}

TEST_F(FlickExport, EnablingFlagIsTheCount) {
  EXPECT_EQ(FlickSaveEnableFlag(), 0ul);
  WheelAt(0, 120);
  EXPECT_EQ(FlickSaveEnableFlag(), 1ul);
  // A notification with delta 0 still adds a sample.
  WheelAt(1, 0);
  WheelAt(2, -120);
  EXPECT_EQ(FlickSaveEnableFlag(), 3ul);
  // The first tick takes the spinning flick to settling, the second ends it.
  FlickOnTick();
  FlickOnTick();
  EXPECT_EQ(FlickSaveEnableFlag(), 3ul) << "an ended flick can still be saved";
}

#ifndef _WIN32
// A full disk: every write fails with ENOSPC.
class FlickExportToFullDisk : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    full_ = std::fopen("/dev/full", "wb");
    // Skipping leaves the test body out, but TearDown still runs, hence its null check.
    if (full_ == nullptr) GTEST_SKIP() << "no /dev/full";
  }
  void TearDown() override {
    if (full_ != nullptr) std::fclose(full_);
    RecordTest::TearDown();
  }
  std::FILE* full_ = nullptr;
};

TEST_F(FlickExportToFullDisk, UnbufferedWriteFailureIsReturned) {
  // Must come before any other operation on the stream. Without a buffer the error shows up inside
  // FlickWriteSamples.
  std::setvbuf(full_, nullptr, _IONBF, 0);
  WheelAt(0, 120);
  EXPECT_EQ(FlickWriteSamples(full_), ENOSPC);
}

TEST_F(FlickExportToFullDisk, RecordLargerThanTheBufferFailsInTheWrite) {
  // These lines come to about 360000 bytes, far more than a stdio stream usually buffers, so the
  // device is reached during the call.
  for (int i = 0; i < 20000; ++i) WheelAt(i, 120);
  EXPECT_EQ(FlickWriteSamples(full_), ENOSPC);
}

TEST_F(FlickExportToFullDisk, SmallRecordFailsAtTheLatestWhenFlushed) {
  WheelAt(0, 120);
  const int written = FlickWriteSamples(full_);
  const int flushed = std::fflush(full_);
  // The single line is 11 bytes and may stay in the stream's buffer, in which case
  // FlickWriteSamples returns 0 and only fflush meets the error.
  EXPECT_TRUE(written != 0 || flushed != 0) << "the lost line is reported somewhere";
  if (written != 0) {
    EXPECT_EQ(written, ENOSPC);
  }
}
#endif

}  // namespace
