// The program's own routing: CMainFrame offers every command and enabling
// query to its view first, then to itself and the application object
// theApp; the view's wheel and timer entries drive the flick record. No
// window is created.
#include <gtest/gtest.h>

#include "app/dravin.h"
#include "app/mainframe.h"
#include "flick/flick.h"
#include "res/resource.h"

namespace {

// A constant time makes the time stamp of a recorded sample predictable.
std::int32_t FixedClock() { return 1000; }

class MainFrameRouting : public ::testing::Test {
 protected:
  // The flick state and record are globals shared by the tests of this program, so they are reset
  // both before and after each test. The clock in use is kept for TearDown to put back.
  void SetUp() override {
    g_flickState = FlickIdle;
    g_times.clear();
    g_deltas.clear();
    g_positions.clear();
    previous_ = FlickSetClock(&FixedClock);
  }
  void TearDown() override {
    FlickSetClock(previous_);
    g_flickState = FlickIdle;
    g_times.clear();
    g_deltas.clear();
    g_positions.clear();
  }

  // Who answers id with code, or null.
  CCmdTarget* Handler(UINT id, int code) {
    AFX_CMDHANDLERINFO info{nullptr};
    // With an info structure, OnCmdMsg reports the target instead of running the handler, so
    // asking about Exit or Save carries out neither.
    if (!frame_.OnCmdMsg(id, code, nullptr, &info)) return nullptr;
    return info.pTarget;
  }
  bool Enabled(UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    // Returns whether the item ends up enabled, after asking the frame and whatever it routes to.
    return ui.DoUpdate(&frame_);
  }

  CMainFrame frame_;

 private:
  FlickClock previous_ = nullptr;
};

TEST_F(MainFrameRouting, TheProgramsApplicationIsRegistered) {
  EXPECT_EQ(AfxGetApp(), &theApp);
  EXPECT_EQ(frame_.m_wndView.GetSafeHwnd(), nullptr) << "no window yet";
}

TEST_F(MainFrameRouting, EachCommandHasItsHandler) {
  EXPECT_EQ(Handler(ID_FILE_SAVE_DATA, CN_COMMAND), &frame_.m_wndView);
  EXPECT_EQ(Handler(ID_FILE_SAVE_DATA, CN_UPDATE_COMMAND_UI), &frame_.m_wndView);
  EXPECT_EQ(Handler(ID_APP_ABOUT, CN_COMMAND), &theApp);
  EXPECT_EQ(Handler(ID_APP_EXIT, CN_COMMAND), &theApp);
  // About and Exit have no update handler; the next test shows that they are enabled all the same,
  // by their command handlers.
  EXPECT_EQ(Handler(ID_APP_ABOUT, CN_UPDATE_COMMAND_UI), nullptr);
  EXPECT_EQ(Handler(ID_APP_EXIT, CN_UPDATE_COMMAND_UI), nullptr);
  EXPECT_EQ(Handler(12345, CN_COMMAND), nullptr);
}

TEST_F(MainFrameRouting, SaveIsEnabledExactlyWhileTheRecordHasASample) {
  EXPECT_FALSE(Enabled(ID_FILE_SAVE_DATA)) << "greyed before the first flick";
  EXPECT_TRUE(Enabled(ID_APP_ABOUT));
  EXPECT_TRUE(Enabled(ID_APP_EXIT));
  FlickOnWheel(120);
  EXPECT_TRUE(Enabled(ID_FILE_SAVE_DATA));
  // The first tick moves the flick to settling and the second to idle. The samples stay, which
  // keeps Save enabled.
  FlickOnTick();
  FlickOnTick();
  EXPECT_TRUE(Enabled(ID_FILE_SAVE_DATA)) << "an ended flick can be saved";
}

TEST_F(MainFrameRouting, GreyedSaveIsDropped) {
  // Were it carried out, the Save dialog would open here.
  EXPECT_TRUE(frame_.OnCommand(MAKEWPARAM(ID_FILE_SAVE_DATA, 0), 0));
  EXPECT_EQ(FlickSampleCount(), 0u);
}

TEST_F(MainFrameRouting, WheelIsRecordedByTheViewAndLeftUnhandled) {
  LRESULT result = 0;
  // The wheel distance travels as a signed 16-bit value in the high word: -120 becomes 0xFF88 and
  // must be read back as a short.
  const WPARAM wParam = MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(-120)));
  EXPECT_FALSE(frame_.m_wndView.OnWndMsg(WM_MOUSEWHEEL, wParam, 0, &result))
      << "default processing passes it on to the frame";
  ASSERT_EQ(FlickSampleCount(), 1u);
  EXPECT_EQ(FlickDeltaAt(0), -120);
  EXPECT_EQ(FlickTimeAt(0), 1000);
  EXPECT_FALSE(frame_.OnWndMsg(WM_MOUSEWHEEL, wParam, 0, &result)) << "the frame has no wheel entry";
  // Still the one sample from the view; the frame's call added none.
  EXPECT_EQ(FlickSampleCount(), 1u);
}

TEST_F(MainFrameRouting, FrameTicksReachTheRecorder) {
  FlickOnWheel(120);
  // Starts at a value other than 0, so the check shows that the dispatch set it.
  LRESULT result = 42;
  EXPECT_TRUE(frame_.OnWndMsg(WM_TIMER, 1, 0, &result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_flickState, FlickSettling);
  EXPECT_TRUE(frame_.OnWndMsg(WM_TIMER, 1, 0, &result));
  EXPECT_EQ(g_flickState, FlickIdle) << "the second tick ends the flick";
  EXPECT_EQ(FlickSampleCount(), 1u);
}

}  // namespace
