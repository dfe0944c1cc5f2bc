// Message dispatch and command routing of the framework's windows, frames
// and application object, on objects of the test's own. No window is
// created: the maps and the routing work on the objects alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framewnd.h"
#include "platform/winapp.h"
#include "platform/wnd.h"
#include "routing_fixture.h"

namespace {

using namespace routing;

// ---- Windows

// A window whose update handler follows a flag.
class CCommandWnd : public CWnd {
 public:
  // Tests switch this to make the same command enabled or disabled.
  bool m_enabled = true;
  afx_msg void OnSave() { g_log.push_back("Wnd::OnSave"); }
  afx_msg void OnUpdateSave(CCmdUI* ui) { ui->Enable(m_enabled ? TRUE : FALSE); }
  afx_msg void OnOther() { g_log.push_back("Wnd::OnOther"); }

  DECLARE_MESSAGE_MAP()
};

// kUpdateDisables has a command and an update handler here, kCommandOnly a command handler alone;
// the two ways of being enabled are tested with them.
BEGIN_MESSAGE_MAP(CCommandWnd, CWnd)
ON_COMMAND(kUpdateDisables, &CCommandWnd::OnSave)
ON_UPDATE_COMMAND_UI(kUpdateDisables, &CCommandWnd::OnUpdateSave)
ON_COMMAND(kCommandOnly, &CCommandWnd::OnOther)
END_MESSAGE_MAP()

TEST_F(Routing, OnCommandDropsADisabledCommand) {
  CCommandWnd wnd;
  // OnCommand first runs the enabling query and then the command. OnUpdateSave writes no log
  // entry, so the log holds the command alone.
  EXPECT_TRUE(wnd.OnCommand(MAKEWPARAM(kUpdateDisables, 0), 0));
  EXPECT_EQ(g_log, (Log{"Wnd::OnSave"}));
  g_log.clear();
  wnd.m_enabled = false;
  wnd.OnCommand(MAKEWPARAM(kUpdateDisables, 0), 0);
  EXPECT_TRUE(g_log.empty()) << "a disabled command does not run";
  EXPECT_TRUE(wnd.OnCommand(MAKEWPARAM(kCommandOnly, 0), 0));
  EXPECT_EQ(g_log, (Log{"Wnd::OnOther"})) << "no update handler: enabled by its command handler";
}

// The enabling check also applies when the command arrives as a WM_COMMAND message. Two messages
// are sent, but the second comes while the command is disabled, so the log ends with a single
// entry.
TEST_F(Routing, CommandMessageGoesThroughOnCommand) {
  CCommandWnd wnd;
  LRESULT result = 42;
  EXPECT_TRUE(wnd.OnWndMsg(WM_COMMAND, MAKEWPARAM(kUpdateDisables, 0), 0, &result));
  EXPECT_EQ(result, 0);
  wnd.m_enabled = false;
  wnd.OnWndMsg(WM_COMMAND, MAKEWPARAM(kUpdateDisables, 0), 0, &result);
  EXPECT_EQ(g_log, (Log{"Wnd::OnSave"}));
}

// Wheel and timer handlers, in a window and a window derived from it.
class CWheelWnd : public CWnd {
 public:
  // What the wheel handler returns, which decides whether the message counts as handled.
  BOOL m_answer = FALSE;
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) {
    // Logs the unpacked arguments, so the tests can check how wParam and lParam were split and
    // that signs were kept.
    g_log.push_back("Wheel(" + std::to_string(flags) + "," + std::to_string(delta) + "," +
                    std::to_string(pt.x) + "," + std::to_string(pt.y) + ")");
    return m_answer;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWheelWnd, CWnd)
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

class CTimedWheelWnd : public CWheelWnd {
 public:
  afx_msg void OnTimer(UINT_PTR id) { g_log.push_back("Timer(" + std::to_string(id) + ")"); }

  DECLARE_MESSAGE_MAP()
};

// Has a timer entry only; a wheel message must be found through the map of CWheelWnd.
BEGIN_MESSAGE_MAP(CTimedWheelWnd, CWheelWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

WPARAM WheelWParam(UINT keys, int delta) {
  // Going through short and WORD keeps the low 16 bits, as in a real message: -120 is packed as
  // 0xFF88 in the high word, with the keys in the low word.
  return MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(delta)));
}
// Coordinates are signed, since a screen left of or above the primary one has negative positions;
// -5 is packed as 0xFFFB.
LPARAM PointLParam(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// The handler runs in both calls, but its answer decides the rest. FALSE leaves the message
// unhandled and result at 42; TRUE makes it handled and becomes the result. MK_SHIFT is 4, which
// gives the first number in the log.
TEST_F(Routing, WheelHandlerAnsweringFalseLeavesTheMessageUnhandled) {
  CTimedWheelWnd wnd;
  LRESULT result = 42;
  EXPECT_FALSE(wnd.OnWndMsg(WM_MOUSEWHEEL, WheelWParam(MK_SHIFT, -120), PointLParam(-5, 300), &result));
  EXPECT_EQ(result, 42) << "no result for an unhandled message";
  wnd.m_answer = TRUE;
  EXPECT_TRUE(wnd.OnWndMsg(WM_MOUSEWHEEL, WheelWParam(0, 240), PointLParam(7, -8), &result));
  EXPECT_EQ(result, TRUE);
  EXPECT_EQ(g_log, (Log{"Wheel(4,-120,-5,300)", "Wheel(0,240,7,-8)"})) << "found in the base map";
}

// A timer handler returns nothing, so a handled WM_TIMER gives the result 0. A message without an
// entry leaves result as it was, so the caller can go on to default processing.
TEST_F(Routing, WindowMessagesFindTheirEntries) {
  CTimedWheelWnd wnd;
  LRESULT result = 42;
  EXPECT_TRUE(wnd.OnWndMsg(WM_TIMER, 7, 0, &result));
  EXPECT_EQ(result, 0);
  result = 42;
  EXPECT_FALSE(wnd.OnWndMsg(WM_PAINT, 0, 0, &result)) << "no entry";
  EXPECT_EQ(result, 42);
  CWheelWnd base;
  EXPECT_FALSE(base.OnWndMsg(WM_TIMER, 7, 0, &result)) << "a base knows nothing of its derived maps";
  EXPECT_EQ(g_log, (Log{"Timer(7)"}));
}

// ---- Frames and the application

enum : UINT { kAppCommand = 2000, kFrameCommand = 2100, kViewCommand = 2200, kShared = 2300 };

// The last stop of the routing. kShared is handled by the application, the frame and the view
// alike, so whichever runs shows who was asked first.
class CTestApp : public CWinApp {
 public:
  afx_msg void OnAppCommand() { g_log.push_back("App::OnAppCommand"); }
  afx_msg void OnShared() { g_log.push_back("App::OnShared"); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(kAppCommand, &CTestApp::OnAppCommand)
ON_COMMAND(kShared, &CTestApp::OnShared)
END_MESSAGE_MAP()

// The one application object of this program.
CTestApp theTestApp;

class CTestView : public CWnd {
 public:
  bool m_enabled = true;
  afx_msg void OnViewCommand() { g_log.push_back("View::OnViewCommand"); }
  afx_msg void OnShared() { g_log.push_back("View::OnShared"); }
  // Logs itself, unlike OnUpdateSave above, so that tests can see the enabling query pass through
  // the view.
  afx_msg void OnUpdateShared(CCmdUI* ui) {
    g_log.push_back("View::OnUpdateShared");
    ui->Enable(m_enabled ? TRUE : FALSE);
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestView, CWnd)
ON_COMMAND(kViewCommand, &CTestView::OnViewCommand)
ON_COMMAND(kShared, &CTestView::OnShared)
ON_UPDATE_COMMAND_UI(kShared, &CTestView::OnUpdateShared)
END_MESSAGE_MAP()

// A frame that offers every command to its view first.
class CTestFrame : public CFrameWnd {
 public:
  CTestView m_view;
  // Enabling queries and info lookups come through here as well as commands, so they follow the
  // same order. The call to CFrameWnd must stay: it tries the frame's own map and then the
  // application, and without it neither would be reached.
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (m_view.OnCmdMsg(id, code, extra, info)) return TRUE;
    return CFrameWnd::OnCmdMsg(id, code, extra, info);
  }
  afx_msg void OnFrameCommand() { g_log.push_back("Frame::OnFrameCommand"); }
  afx_msg void OnShared() { g_log.push_back("Frame::OnShared"); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_COMMAND(kFrameCommand, &CTestFrame::OnFrameCommand)
ON_COMMAND(kShared, &CTestFrame::OnShared)
END_MESSAGE_MAP()

TEST_F(Routing, TheAppIsRegistered) {
  // The test registers nothing itself; defining the global object above is enough.
  EXPECT_EQ(AfxGetApp(), &theTestApp);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

// A plain CFrameWnd has no view and no entries of the test's own. kAppCommand therefore reaches
// the application, and kViewCommand finds nobody.
TEST_F(Routing, FrameFallsThroughToTheApplication) {
  CFrameWnd frame;
  EXPECT_TRUE(Command(frame, kAppCommand));
  EXPECT_EQ(g_log, (Log{"App::OnAppCommand"}));
  AFX_CMDHANDLERINFO info{nullptr};
  // Asked with an info structure, so that Exit is located but not carried out.
  EXPECT_TRUE(frame.OnCmdMsg(ID_APP_EXIT, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &theTestApp) << "Exit is the application's";
  EXPECT_FALSE(Command(frame, kViewCommand));
  CCmdUI ui;
  ui.m_nID = kAppCommand;
  // The enabling query takes the same route: the application's command handler enables the item,
  // while an id without a handler stays disabled.
  EXPECT_TRUE(ui.DoUpdate(&frame));
  ui.m_nID = kNobody;
  EXPECT_FALSE(ui.DoUpdate(&frame));
}

struct FrameCase {
  UINT id;
  // The handler expected last in the log, after a possible update query.
  const char* ran;
};

class FrameRouting : public Routing, public ::testing::WithParamInterface<FrameCase> {};

// OnCommand sends the enabling query and then the command through the same route. For kShared the
// log reads View::OnUpdateShared, View::OnShared; the other ids have no update handler, so they
// leave one entry.
TEST_P(FrameRouting, ViewThenFrameThenApplication) {
  CTestFrame frame;
  EXPECT_TRUE(frame.OnCommand(MAKEWPARAM(GetParam().id, 0), 0));
  ASSERT_FALSE(g_log.empty());
  EXPECT_EQ(g_log.back(), GetParam().ran);
  EXPECT_EQ(g_log.size(), GetParam().id == kShared ? 2u : 1u) << "the update query, then the command";
}

INSTANTIATE_TEST_SUITE_P(Table, FrameRouting,
                         ::testing::Values(FrameCase{kViewCommand, "View::OnViewCommand"},
                                           FrameCase{kShared, "View::OnShared"},
                                           FrameCase{kFrameCommand, "Frame::OnFrameCommand"},
                                           FrameCase{kAppCommand, "App::OnAppCommand"}));

// The view answers the query first and its refusal is final: the frame and the application are not
// asked for a second opinion, although both handle kShared.
TEST_F(Routing, ViewsUpdateHandlerDecidesForTheFrame) {
  CTestFrame frame;
  frame.m_view.m_enabled = false;
  frame.OnCommand(MAKEWPARAM(kShared, 0), 0);
  EXPECT_EQ(g_log, (Log{"View::OnUpdateShared"})) << "dropped, though the frame and the app handle it";
  // Looking up the target ignores enabling, so the view is still reported for the disabled
  // kShared. The one structure serves all three lookups, as each expects a different target and a
  // stale pointer would fail the check.
  AFX_CMDHANDLERINFO info{nullptr};
  EXPECT_TRUE(frame.OnCmdMsg(kShared, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &frame.m_view);
  EXPECT_TRUE(frame.OnCmdMsg(kFrameCommand, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &frame);
  EXPECT_TRUE(frame.OnCmdMsg(kAppCommand, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &theTestApp);
}

}  // namespace
