// The framework's device context on real GDI: the lines it hands to the
// system in runs draw the same pixels, in the same order against text and
// moves, as the same calls made one by one, and none is lost when the DC
// ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/win32api.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A white 32-bit memory surface.
class Surface {
 public:
  Surface() {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    std::memset(bits_, 0xFF, kWidth * kHeight * 4);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }

  HDC dc() const { return dc_; }
  std::vector<std::uint32_t> Pixels() const {
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits_);
    return std::vector<std::uint32_t>(p, p + kWidth * kHeight);
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

int CountNonWhite(const std::vector<std::uint32_t>& pixels) {
  int n = 0;
  for (const std::uint32_t p : pixels) n += (p & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
  return n;
}

struct Op {
  enum Kind { kMove, kLine, kText } kind;
  int x, y;
};

// A sawtooth of n lines from the current position, inside the surface.
void AddSawtooth(std::vector<Op>& ops, int n) {
  for (int i = 0; i < n; ++i) {
    ops.push_back({Op::kLine, 20 + (i * 7) % 280, 20 + (i * 13) % 160});
  }
}

struct Script {
  const char* name;
  std::vector<Op> ops;
};

void PrintTo(const Script& script, std::ostream* os) { *os << script.name; }

constexpr wchar_t kText[] = L"Flick your mouse wheel!";
constexpr int kTextLength = 23;

void DrawDirect(HDC dc, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    if (op.kind == Op::kMove) MoveToEx(dc, op.x, op.y, nullptr);
    if (op.kind == Op::kLine) LineTo(dc, op.x, op.y);
    if (op.kind == Op::kText) TextOutW(dc, op.x, op.y, kText, kTextLength);
  }
}

void DrawThroughCDC(HDC hdc, const std::vector<Op>& ops) {
  CDeviceDC dc(hdc);
  for (const Op& op : ops) {
    if (op.kind == Op::kMove) dc.MoveTo(op.x, op.y);
    if (op.kind == Op::kLine) dc.LineTo(op.x, op.y);
    if (op.kind == Op::kText) dc.TextOut(op.x, op.y, kText, kTextLength);
  }
}  // the DC ends here, with whatever it still holds

std::vector<Script> Scripts() {
  std::vector<Script> all;
  {
    // Longer than a run: handed over in several.
    Script s{"LongRunOfLines", {{Op::kMove, 10, 10}}};
    AddSawtooth(s.ops, static_cast<int>(2 * CDeviceDC::kLineBatch + 123));
    all.push_back(s);
  }
  {
    // The opaque text box must cover the lines drawn before it.
    Script s{"TextOverLines", {{Op::kMove, 0, 0}}};
    AddSawtooth(s.ops, 200);
    s.ops.push_back({Op::kText, 40, 60});
    all.push_back(s);
  }
  {
    // Lines after the text cross it.
    Script s{"LinesOverText", {{Op::kText, 40, 60}, {Op::kMove, 30, 50}}};
    AddSawtooth(s.ops, 200);
    all.push_back(s);
  }
  {
    // A move between two runs: the first run starts from the first position.
    Script s{"MoveBetweenRuns", {{Op::kMove, 5, 190}}};
    AddSawtooth(s.ops, 50);
    s.ops.push_back({Op::kMove, 300, 5});
    AddSawtooth(s.ops, 50);
    all.push_back(s);
  }
  {
    // Lines without a move start from the surface's position, (0, 0).
    Script s{"NoMoveFirst", {{Op::kLine, 100, 150}, {Op::kLine, 200, 20}}};
    all.push_back(s);
  }
  return all;
}

class DeviceDCDrawing : public ::testing::TestWithParam<Script> {};

TEST_P(DeviceDCDrawing, SamePixelsAsTheCallsOneByOne) {
  const Script& script = GetParam();
  Surface direct, batched;
  DrawDirect(direct.dc(), script.ops);
  DrawThroughCDC(batched.dc(), script.ops);
  const std::vector<std::uint32_t> expected = direct.Pixels();
  const std::vector<std::uint32_t> actual = batched.Pixels();
  ASSERT_GT(CountNonWhite(expected), 100) << "the script draws too little to tell";
  int differ = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) differ += expected[i] != actual[i] ? 1 : 0;
  EXPECT_EQ(differ, 0) << differ << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Scripts, DeviceDCDrawing, ::testing::ValuesIn(Scripts()),
                         [](const ::testing::TestParamInfo<Script>& info) {
                           return std::string(info.param.name);
                         });

TEST(DeviceDC, MoveToAnswersThePositionAfterTheLinesKeptForLater) {
  Surface surface;
  CDeviceDC dc(surface.dc());
  dc.MoveTo(10, 10);
  dc.LineTo(50, 60);
  dc.LineTo(70, 20);
  const CPoint old = dc.MoveTo(0, 0);
  EXPECT_EQ(old.x, 70);
  EXPECT_EQ(old.y, 20);
}

TEST(DeviceDC, FlushDrawsTheLinesKeptSoFar) {
  Surface surface;
  CDeviceDC dc(surface.dc());
  dc.MoveTo(10, 10);
  dc.LineTo(300, 10);
  dc.LineTo(300, 190);
  EXPECT_TRUE(dc.Flush());
  const std::vector<std::uint32_t> pixels = surface.Pixels();
  EXPECT_EQ(CountNonWhite(pixels), 290 + 180);
  EXPECT_EQ(pixels[10 * kWidth + 10] & 0xFFFFFFu, 0u);
  EXPECT_EQ(pixels[189 * kWidth + 300] & 0xFFFFFFu, 0u);
  EXPECT_EQ(pixels[190 * kWidth + 300] & 0xFFFFFFu, 0xFFFFFFu) << "the end pixel is not drawn";
  EXPECT_TRUE(dc.Flush()) << "nothing left to draw";
}

TEST(DeviceDC, FlushReportsARefusedRun) {
  CDeviceDC dc(nullptr);
  EXPECT_TRUE(dc.LineTo(5, 5)) << "a line kept for later";
  EXPECT_FALSE(dc.Flush()) << "no surface to draw on";
}

}  // namespace
