// The flick graph: the point of every sample, the centred prompt, and the
// exact drawing calls made on the surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "flick/flick.h"
#include "record_fixture.h"
#include "view/flickgraph.h"

namespace {

// Checks where the flick graph puts each sample and the prompt, and which calls the drawing makes.
// The point cases write the record with SetRecord and read it back through FlickPointAt; the
// drawing cases hand FlickDraw a RecordingDC and compare its log, order included. The record is
// global, so the cases that use it stand on RecordTest, which empties it before and after each
// one. The tables fix one arithmetic: y is 10 + total / 50, cut toward zero, and x is 10 + 2 *
// (time - first time), wrapped to 32 bits.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A surface that draws nothing and logs every call, in order.
class RecordingDC : public CDC {
 public:
  explicit RecordingDC(CSize extent) : extent_(extent) {}

  CPoint MoveTo(int x, int y) override {
    Log() << "MoveTo(" << x << "," << y << ")";
    return CPoint(0, 0);
  }
  BOOL LineTo(int x, int y) override {
    Log() << "LineTo(" << x << "," << y << ")";
    return TRUE;
  }
  // Gives the constructor's extent whatever the text, so a test decides how large the prompt
  // measures.
  CSize GetTextExtent(LPCWSTR text, int count) const override {
    Log() << "GetTextExtent(" << Narrow(text, count) << "," << count << ")";
    return extent_;
  }
  BOOL TextOut(int x, int y, LPCWSTR text, int count) override {
    Log() << "TextOut(" << x << "," << y << "," << Narrow(text, count) << "," << count << ")";
    return TRUE;
  }

  // Logged by const members too.
  mutable std::vector<std::string> calls;

 private:
  // Each call opens a new entry.
  class Entry {
   public:
    explicit Entry(std::vector<std::string>& calls) : calls_(calls) {}
    // A copy would push its text a second time when destroyed. Log() can still return an Entry by
    // value, because the result is built in place.
    Entry(const Entry&) = delete;
    // The temporary from Log() lives to the end of the full expression, so the text is stored only
    // after the last << has run.
    ~Entry() { calls_.push_back(out_.str()); }
    template <typename T>
    Entry& operator<<(const T& v) {
      out_ << v;
      return *this;
    }

   private:
    std::vector<std::string>& calls_;
    std::ostringstream out_;
  };
  Entry Log() const { return Entry(calls); }

  // Takes exactly count characters, as the surface's own calls do, so a count that is too short
  // shows in the log.
  static std::string Narrow(LPCWSTR text, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
      s += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return s;
  }

  CSize extent_;
};

// The record of a flick whose only sample lies at the given total.
void OneSampleAt(std::int32_t total) { SetRecord(FlickSpinning, {5}, {0}, {total}); }

// ---- Rows and columns

struct RowCase {
  std::int32_t total;
  int y;
};

class FlickRows : public RecordTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(FlickRows, TotalGivesTheRow) {
  OneSampleAt(GetParam().total);
  const CPoint p = FlickPointAt(0);
  EXPECT_EQ(p.y, GetParam().y) << "total " << GetParam().total;
  // The only sample is also the first, so its time difference is 0 and x stays at the left margin.
  EXPECT_EQ(p.x, 10);
}

// 49 and -49 both stay on row 10, which rounding down would not give: -49 would land on 9. At the
// top edge -549 / 50 is -10, row 0, and -550 / 50 is -11, row -1. Rows are not clamped, so kMax
// gives 42949672 + 10.
INSTANTIATE_TEST_SUITE_P(Table, FlickRows,
                         ::testing::Values(RowCase{0, 10}, RowCase{49, 10}, RowCase{-49, 10},
                                           RowCase{50, 11}, RowCase{-50, 9}, RowCase{120, 12},
                                           RowCase{-120, 8}, RowCase{360, 17}, RowCase{-549, 0},
                                           RowCase{-550, -1}, RowCase{-600, -2},
                                           RowCase{kMax, 42949682}, RowCase{kMin, -42949662}));

struct ColumnCase {
  std::int32_t first;
  std::int32_t time;
  int x;
};

class FlickColumns : public RecordTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(FlickColumns, TimeSinceTheFirstSampleGivesTheColumn) {
  const ColumnCase& c = GetParam();
  // Both totals are 0, so y must stay 10 while the times vary.
  SetRecord(FlickIdle, {c.first, c.time}, {0, 0}, {0, 0});
  EXPECT_EQ(FlickPointAt(0).x, 10);
  EXPECT_EQ(FlickPointAt(1).x, c.x) << c.first << " then " << c.time;
  EXPECT_EQ(FlickPointAt(1).y, 10);
}

// From kMax - 5 to kMin + 10 is 16 ms across the wrap, hence 2 * 16 + 10 = 42. Doubling kMax gives
// 4294967294, which is -2 in 32 bits, hence 8; doubling kMin gives 0, hence 10. A difference of
// 1073741818 is the last one before the sum passes kMax.
INSTANTIATE_TEST_SUITE_P(
    Table, FlickColumns,
    ::testing::Values(ColumnCase{1000, 1016, 42}, ColumnCase{0, 1, 12},
                      ColumnCase{1000, 995, 0},  // earlier than the first: left of 10
                      ColumnCase{0, 195, 400},   // (400 - 10) / 2 ms: at the right edge
                      ColumnCase{kMax - 5, kMin + 10, 42},  // across the signed wrap
                      ColumnCase{-8, 8, 42},                // across zero
                      ColumnCase{kMin, kMax, 8},            // a difference of -1
                      // Far out: 2 * difference + 10, kept to 32 bits.
                      ColumnCase{0, kMax, 8}, ColumnCase{0, kMin, 10},
                      ColumnCase{0, 1073741818, kMax - 1}, ColumnCase{0, 1073741819, kMin}));

TEST_F(RecordTest, EveryPointComesFromItsOwnSample) {
  // The last sample repeats the first one's time, so it returns to column 10 whatever its index.
  // Its delta of 0 beside a total of -600 shows that the row comes from the total.
  SetRecord(FlickIdle, {1000, 1016, 1040, 1000}, {120, 120, -120, 0}, {120, 240, 120, -600});
  const std::vector<std::pair<int, int>> expected = {{10, 12}, {42, 14}, {90, 12}, {10, -2}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(FlickPointAt(i).x, expected[i].first) << i;
    EXPECT_EQ(FlickPointAt(i).y, expected[i].second) << i;
  }
}

// ---- The prompt's place

struct PromptCase {
  int width, height, cx, cy;
  int x, y;
};

// The origin is worked out from its two arguments, so no record fixture is needed.
class FlickPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(FlickPrompt, IsCentredWithTruncation) {
  const PromptCase& c = GetParam();
  const RECT client{0, 0, c.width, c.height};
  SIZE extent{c.cx, c.cy};
  const CPoint at = FlickPromptOrigin(client, extent);
  EXPECT_EQ(at.x, c.x);
  EXPECT_EQ(at.y, c.y);
}

// Half the spare space, cut toward zero: (301 - 150) / 2 is 75, (100 - 151) / 2 is -25 and not
// -26, and (15 - 16) / 2 is 0. Text larger than the client area gets a negative origin, not one
// clamped to 0.
INSTANTIATE_TEST_SUITE_P(Table, FlickPrompt,
                         ::testing::Values(PromptCase{400, 300, 150, 16, 125, 142},
                                           PromptCase{301, 300, 150, 16, 75, 142},
                                           PromptCase{100, 300, 151, 16, -25, 142},
                                           PromptCase{400, 301, 150, 16, 125, 142},
                                           PromptCase{400, 15, 150, 16, 125, 0},
                                           PromptCase{400, 13, 150, 16, 125, -1},
                                           PromptCase{0, 0, 150, 16, -75, -8}));

// ---- Drawing calls

TEST_F(RecordTest, EmptyRecordDrawsThePromptAndNothingElse) {
  ASSERT_EQ(std::wcslen(kFlickPrompt), 23u);
  ASSERT_EQ(kFlickPromptLength, 23);
  RecordingDC dc(CSize(150, 16));
  FlickDraw(dc, CRect(0, 0, 400, 300));
  EXPECT_EQ(dc.calls, (std::vector<std::string>{
                          "GetTextExtent(Flick your mouse wheel!,23)",
                          "TextOut(125,142,Flick your mouse wheel!,23)",
                      }));
}

// Extent and client area both differ from the test above, so fixed numbers would fail: (100 - 151)
// / 2 = -25 and (300 - 17) / 2 = 141.
TEST_F(RecordTest, PromptUsesTheMeasuredExtent) {
  RecordingDC dc(CSize(151, 17));
  FlickDraw(dc, CRect(0, 0, 100, 300));
  ASSERT_EQ(dc.calls.size(), 2u);
  EXPECT_EQ(dc.calls[1], "TextOut(-25,141,Flick your mouse wheel!,23)");
}

struct DrawCase {
  // Ends up in the test's name, so it must be unique in the table and hold no spaces or
  // punctuation.
  const char* name;
  std::vector<std::int32_t> times, deltas, positions;
  std::vector<std::string> calls;
};

class FlickPolyline : public RecordTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(FlickPolyline, StartsAtTheOriginWithOneLinePerSample) {
  const DrawCase& c = GetParam();
  SetRecord(FlickSpinning, c.times, c.deltas, c.positions);
  RecordingDC dc(CSize(150, 16));
  FlickDraw(dc, CRect(0, 0, 400, 300));
  EXPECT_EQ(dc.calls, c.calls);
}

// The first sample shares x = 10 with the starting point, so the first line is vertical.
// SmallDelta still gets its line, of no length, because 40 / 50 is 0. In TimesAsTheyCome the
// reading 40 lies 10 ms before the first, so x is 10 - 20 = -10 and the figure runs back to the
// left.
INSTANTIATE_TEST_SUITE_P(
    Table, FlickPolyline,
    ::testing::Values(
        DrawCase{"OneNotch", {700}, {120}, {120}, {"MoveTo(10,10)", "LineTo(10,12)"}},
        DrawCase{"SmallDelta", {700}, {40}, {40}, {"MoveTo(10,10)", "LineTo(10,10)"}},
        DrawCase{"ThreeSamples",
                 {1000, 1016, 1040},
                 {120, 120, -120},
                 {120, 240, 120},
                 {"MoveTo(10,10)", "LineTo(10,12)", "LineTo(42,14)", "LineTo(90,12)"}},
        DrawCase{"BackwardFlickLeavesTheTop",
                 {0, 10, 20, 30, 40},
                 {-120, -120, -120, -120, -120},
                 {-120, -240, -360, -480, -600},
                 {"MoveTo(10,10)", "LineTo(10,8)", "LineTo(30,6)", "LineTo(50,3)", "LineTo(70,1)",
                  "LineTo(90,-2)"}},
        DrawCase{"TimesAsTheyCome",
                 {50, 40, 50},
                 {120, 120, 120},
                 {120, 240, 360},
                 {"MoveTo(10,10)", "LineTo(10,12)", "LineTo(-10,14)", "LineTo(10,17)"}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(RecordTest, FigureIgnoresTheDeltas) {
  SetRecord(FlickIdle, {0, 16, 32}, {120, 120, 120}, {120, 240, 360});
  RecordingDC a(CSize(150, 16));
  FlickDraw(a, CRect(0, 0, 400, 300));
  // Same times and totals as before; only the deltas change, to values that do not add up to these
  // totals.
  SetRecord(FlickIdle, {0, 16, 32}, {kMin, 0, kMax}, {120, 240, 360});
  RecordingDC b(CSize(150, 16));
  FlickDraw(b, CRect(0, 0, 400, 300));
  EXPECT_EQ(a.calls, b.calls);
  // One MoveTo and three lines. Without this check two equally empty logs would pass.
  EXPECT_EQ(a.calls.size(), 4u);
}

TEST_F(RecordTest, PaintDuringAFlickDrawsTheSamplesSoFar) {
  // Recorded through the recorder itself, with no tick afterwards, so the flick is still open when
  // it is drawn.
  WheelAt(2000, 120);
  WheelAt(2008, 120);
  ASSERT_EQ(g_flickState, FlickSpinning);
  RecordingDC dc(CSize(150, 16));
  FlickDraw(dc, CRect(0, 0, 10, 10));  // nothing is rescaled to fit
  EXPECT_EQ(dc.calls, (std::vector<std::string>{"MoveTo(10,10)", "LineTo(10,12)", "LineTo(26,14)"}));
}

}  // namespace
