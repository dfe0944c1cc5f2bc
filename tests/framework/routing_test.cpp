// Message maps and command routing of the framework, on small command
// targets and windows of the test's own. No window is created: the maps
// and the routing work on the objects alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework.h"

namespace {

// The handlers that ran, in order.
std::vector<std::string> g_log;

// An entry for a range of command ids; the handler gets the id.
#define TEST_ON_COMMAND_RANGE(first, last, memberFxn)                       \
  {WM_COMMAND, CN_COMMAND, (first), (last), [](CCmdTarget* t, AFX_MSGCALL& c) { \
     AFX_THIS(t)->memberFxn(LOWORD(c.wParam));                              \
     return true;                                                           \
   }},

// Ids of the test targets.
enum : UINT {
  kFirstWins = 100,
  kRangeFirst = 200,
  kRangeSingle = 205,
  kRangeLast = 210,
  kBaseAfterRange = 211,
  kBaseOnly = 300,
  kOverridden = 400,
  kUpdateOnlyEnables = 500,
  kUpdateDisables = 600,
  kCommandOnly = 700,
  kUpdateSilent = 800,
  kNobody = 900,
  kUpdateOnlyDisables = 1000,
};

class CBaseTarget : public CCmdTarget {
 public:
  afx_msg void OnBaseOnly() { g_log.push_back("Base::OnBaseOnly"); }
  afx_msg void OnBaseOverridden() { g_log.push_back("Base::OnOverridden"); }
  afx_msg void OnBaseAfterRange() { g_log.push_back("Base::OnAfterRange"); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
ON_COMMAND(kBaseOnly, &CBaseTarget::OnBaseOnly)
ON_COMMAND(kOverridden, &CBaseTarget::OnBaseOverridden)
ON_COMMAND(kBaseAfterRange, &CBaseTarget::OnBaseAfterRange)
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
 public:
  afx_msg void OnFirst() { g_log.push_back("Derived::OnFirst"); }
  afx_msg void OnSecond() { g_log.push_back("Derived::OnSecond"); }
  afx_msg void OnRange(UINT id) { g_log.push_back("Derived::OnRange(" + std::to_string(id) + ")"); }
  afx_msg void OnSingle() { g_log.push_back("Derived::OnSingle"); }
  afx_msg void OnOverridden() { g_log.push_back("Derived::OnOverridden"); }
  afx_msg void OnUpdateEnable(CCmdUI* ui) {
    g_log.push_back("Derived::OnUpdateEnable");
    ui->Enable(TRUE);
  }
  afx_msg void OnUpdateDisable(CCmdUI* ui) {
    g_log.push_back("Derived::OnUpdateDisable");
    ui->Enable(FALSE);
  }
  afx_msg void OnUpdateSilent(CCmdUI*) { g_log.push_back("Derived::OnUpdateSilent"); }
  afx_msg void OnCommand600() { g_log.push_back("Derived::OnCommand600"); }
  afx_msg void OnCommand700() { g_log.push_back("Derived::OnCommand700"); }
  afx_msg void OnCommand800() { g_log.push_back("Derived::OnCommand800"); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
ON_COMMAND(kFirstWins, &CDerivedTarget::OnFirst)
ON_COMMAND(kFirstWins, &CDerivedTarget::OnSecond)
TEST_ON_COMMAND_RANGE(kRangeFirst, kRangeLast, OnRange)
ON_COMMAND(kRangeSingle, &CDerivedTarget::OnSingle)
ON_COMMAND(kOverridden, &CDerivedTarget::OnOverridden)
ON_UPDATE_COMMAND_UI(kUpdateOnlyEnables, &CDerivedTarget::OnUpdateEnable)
ON_UPDATE_COMMAND_UI(kUpdateDisables, &CDerivedTarget::OnUpdateDisable)
ON_COMMAND(kUpdateDisables, &CDerivedTarget::OnCommand600)
ON_COMMAND(kCommandOnly, &CDerivedTarget::OnCommand700)
ON_UPDATE_COMMAND_UI(kUpdateSilent, &CDerivedTarget::OnUpdateSilent)
ON_COMMAND(kUpdateSilent, &CDerivedTarget::OnCommand800)
ON_UPDATE_COMMAND_UI(kUpdateOnlyDisables, &CDerivedTarget::OnUpdateDisable)
END_MESSAGE_MAP()

class Routing : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  // Runs the command id on target; returns whether it was handled.
  static bool Command(CCmdTarget& target, UINT id) {
    return target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE;
  }
  using Log = std::vector<std::string>;
};

// ---- Search order

struct SearchCase {
  UINT id;
  bool handled;
  std::vector<std::string> ran;
};

class CommandSearch : public Routing, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(CommandSearch, FindsTheFirstMatchingEntry) {
  CDerivedTarget target;
  EXPECT_EQ(Command(target, GetParam().id), GetParam().handled) << GetParam().id;
  EXPECT_EQ(g_log, GetParam().ran) << GetParam().id;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandSearch,
    ::testing::Values(
        SearchCase{kFirstWins, true, {"Derived::OnFirst"}},  // two entries: the first wins
        SearchCase{kRangeFirst, true, {"Derived::OnRange(200)"}},
        SearchCase{kRangeSingle, true, {"Derived::OnRange(205)"}},  // the range comes first
        SearchCase{kRangeLast, true, {"Derived::OnRange(210)"}},
        SearchCase{kRangeFirst - 1, false, {}},
        SearchCase{kBaseAfterRange, true, {"Base::OnAfterRange"}},
        SearchCase{kBaseOnly, true, {"Base::OnBaseOnly"}},  // falls through to the base map
        SearchCase{kOverridden, true, {"Derived::OnOverridden"}},
        SearchCase{kUpdateOnlyEnables, false, {}},  // an update entry is no command entry
        SearchCase{kNobody, false, {}}));

TEST_F(Routing, BaseObjectUsesItsOwnMapOnly) {
  CBaseTarget base;
  EXPECT_TRUE(Command(base, kOverridden));
  EXPECT_FALSE(Command(base, kFirstWins));
  EXPECT_EQ(g_log, (Log{"Base::OnOverridden"}));
}

TEST_F(Routing, UpdateQueryRunsOnlyTheUpdateHandler) {
  CDerivedTarget target;
  CCmdUI ui;
  ui.m_nID = kUpdateDisables;
  EXPECT_TRUE(target.OnCmdMsg(kUpdateDisables, CN_UPDATE_COMMAND_UI, &ui, nullptr));
  EXPECT_EQ(g_log, (Log{"Derived::OnUpdateDisable"}));
  g_log.clear();
  EXPECT_FALSE(target.OnCmdMsg(kCommandOnly, CN_UPDATE_COMMAND_UI, &ui, nullptr));
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Routing, HandlerInfoOnlyReports) {
  CDerivedTarget target;
  AFX_CMDHANDLERINFO info{nullptr};
  EXPECT_TRUE(target.OnCmdMsg(kBaseOnly, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &target);
  CCmdUI ui;
  info.pTarget = nullptr;
  EXPECT_TRUE(target.OnCmdMsg(kUpdateDisables, CN_UPDATE_COMMAND_UI, &ui, &info));
  EXPECT_EQ(info.pTarget, &target);
  info.pTarget = nullptr;
  EXPECT_FALSE(target.OnCmdMsg(kNobody, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, nullptr);
  EXPECT_TRUE(g_log.empty()) << "no handler ran";
}

// ---- Enabling

struct UpdateCase {
  UINT id;
  bool enabled;
  std::vector<std::string> ran;
};

class Enabling : public Routing, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(Enabling, UpdateHandlerDecidesOrACommandHandlerEnables) {
  CDerivedTarget target;
  CCmdUI ui;
  ui.m_nID = GetParam().id;
  EXPECT_EQ(ui.DoUpdate(&target), GetParam().enabled) << GetParam().id;
  EXPECT_EQ(ui.IsEnabled(), GetParam().enabled);
  EXPECT_EQ(g_log, GetParam().ran) << "only update handlers run";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Enabling,
    ::testing::Values(UpdateCase{kUpdateOnlyEnables, true, {"Derived::OnUpdateEnable"}},
                      UpdateCase{kUpdateOnlyDisables, false, {"Derived::OnUpdateDisable"}},
                      UpdateCase{kUpdateDisables, false, {"Derived::OnUpdateDisable"}},
                      UpdateCase{kCommandOnly, true, {}},
                      UpdateCase{kBaseOnly, true, {}},
                      UpdateCase{kRangeSingle, true, {}},
                      UpdateCase{kUpdateSilent, true, {"Derived::OnUpdateSilent"}},
                      UpdateCase{kNobody, false, {}}));

TEST_F(Routing, EachUpdateStartsAfresh) {
  CDerivedTarget target;
  CCmdUI ui;
  ui.m_nID = kUpdateDisables;
  EXPECT_FALSE(ui.DoUpdate(&target));
  ui.m_nID = kUpdateSilent;  // the same object asked again, for another item
  EXPECT_TRUE(ui.DoUpdate(&target));
}

// ---- Windows

// A window whose update handler follows a flag.
class CCommandWnd : public CWnd {
 public:
  bool m_enabled = true;
  afx_msg void OnSave() { g_log.push_back("Wnd::OnSave"); }
  afx_msg void OnUpdateSave(CCmdUI* ui) { ui->Enable(m_enabled ? TRUE : FALSE); }
  afx_msg void OnOther() { g_log.push_back("Wnd::OnOther"); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCommandWnd, CWnd)
ON_COMMAND(kUpdateDisables, &CCommandWnd::OnSave)
ON_UPDATE_COMMAND_UI(kUpdateDisables, &CCommandWnd::OnUpdateSave)
ON_COMMAND(kCommandOnly, &CCommandWnd::OnOther)
END_MESSAGE_MAP()

TEST_F(Routing, OnCommandDropsADisabledCommand) {
  CCommandWnd wnd;
  EXPECT_TRUE(wnd.OnCommand(MAKEWPARAM(kUpdateDisables, 0), 0));
  EXPECT_EQ(g_log, (Log{"Wnd::OnSave"}));
  g_log.clear();
  wnd.m_enabled = false;
  wnd.OnCommand(MAKEWPARAM(kUpdateDisables, 0), 0);
  EXPECT_TRUE(g_log.empty()) << "a disabled command does not run";
  EXPECT_TRUE(wnd.OnCommand(MAKEWPARAM(kCommandOnly, 0), 0));
  EXPECT_EQ(g_log, (Log{"Wnd::OnOther"})) << "no update handler: enabled by its command handler";
}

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
  BOOL m_answer = FALSE;
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) {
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

BEGIN_MESSAGE_MAP(CTimedWheelWnd, CWheelWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

WPARAM WheelWParam(UINT keys, int delta) {
  return MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(delta)));
}
LPARAM PointLParam(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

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
  EXPECT_EQ(AfxGetApp(), &theTestApp);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(Routing, FrameFallsThroughToTheApplication) {
  CFrameWnd frame;
  EXPECT_TRUE(Command(frame, kAppCommand));
  EXPECT_EQ(g_log, (Log{"App::OnAppCommand"}));
  AFX_CMDHANDLERINFO info{nullptr};
  EXPECT_TRUE(frame.OnCmdMsg(ID_APP_EXIT, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &theTestApp) << "Exit is the application's";
  EXPECT_FALSE(Command(frame, kViewCommand));
  CCmdUI ui;
  ui.m_nID = kAppCommand;
  EXPECT_TRUE(ui.DoUpdate(&frame));
  ui.m_nID = kNobody;
  EXPECT_FALSE(ui.DoUpdate(&frame));
}

struct FrameCase {
  UINT id;
  const char* ran;
};

class FrameRouting : public Routing, public ::testing::WithParamInterface<FrameCase> {};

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

TEST_F(Routing, ViewsUpdateHandlerDecidesForTheFrame) {
  CTestFrame frame;
  frame.m_view.m_enabled = false;
  frame.OnCommand(MAKEWPARAM(kShared, 0), 0);
  EXPECT_EQ(g_log, (Log{"View::OnUpdateShared"})) << "dropped, though the frame and the app handle it";
  AFX_CMDHANDLERINFO info{nullptr};
  EXPECT_TRUE(frame.OnCmdMsg(kShared, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &frame.m_view);
  EXPECT_TRUE(frame.OnCmdMsg(kFrameCommand, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &frame);
  EXPECT_TRUE(frame.OnCmdMsg(kAppCommand, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &theTestApp);
}

}  // namespace
