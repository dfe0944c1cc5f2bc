// Message maps and command routing of the framework, on small command
// targets of the test's own. No window system: the maps and the routing
// work on the objects alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cmdtarget.h"
#include "routing_fixture.h"

namespace {

using namespace routing;

// An entry for a range of command ids; the handler gets the id.
#define TEST_ON_COMMAND_RANGE(first, last, memberFxn)                       \
  {WM_COMMAND, CN_COMMAND, (first), (last), [](CCmdTarget* t, AFX_MSGCALL& c) { \
     AFX_THIS(t)->memberFxn(LOWORD(c.wParam));                              \
     return true;                                                           \
   }},

// Each handler logs its own name, so the log tells which class's map was used and in what order
// handlers ran.
class CBaseTarget : public CCmdTarget {
 public:
  afx_msg void OnBaseOnly() { g_log.push_back("Base::OnBaseOnly"); }
  afx_msg void OnBaseOverridden() { g_log.push_back("Base::OnOverridden"); }
  afx_msg void OnBaseAfterRange() { g_log.push_back("Base::OnAfterRange"); }

  DECLARE_MESSAGE_MAP()
};

// kOverridden has an entry here and in the derived map. kBaseAfterRange is 211, one past the
// derived range that ends at 210, so it shows where the range stops.
BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
ON_COMMAND(kBaseOnly, &CBaseTarget::OnBaseOnly)
ON_COMMAND(kOverridden, &CBaseTarget::OnBaseOverridden)
ON_COMMAND(kBaseAfterRange, &CBaseTarget::OnBaseAfterRange)
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
 public:
  afx_msg void OnFirst() { g_log.push_back("Derived::OnFirst"); }
  afx_msg void OnSecond() { g_log.push_back("Derived::OnSecond"); }
  // Logs the id as well, to show that a range handler learns which of its commands was chosen.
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
  // Handles the query but never calls Enable, so the outcome rests on the state the CCmdUI already
  // has.
  afx_msg void OnUpdateSilent(CCmdUI*) { g_log.push_back("Derived::OnUpdateSilent"); }
  afx_msg void OnCommand600() { g_log.push_back("Derived::OnCommand600"); }
  afx_msg void OnCommand700() { g_log.push_back("Derived::OnCommand700"); }
  afx_msg void OnCommand800() { g_log.push_back("Derived::OnCommand800"); }

  DECLARE_MESSAGE_MAP()
};

// The order of the entries matters, since the search stops at the first match. kFirstWins is
// listed twice, and the range 200 to 210 stands before the single entry for 205, so OnSecond and
// OnSingle do not run. Sorting or regrouping the entries would change what the tests check.
// CBaseTarget, the second argument, names the map searched when nothing here matches.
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

// ---- Search order

struct SearchCase {
  UINT id;
  bool handled;
  // The expected log, empty when no handler should run.
  std::vector<std::string> ran;
};

class CommandSearch : public Routing, public ::testing::WithParamInterface<SearchCase> {};

// Checks the return value and the log together: a wrong handler could still answer "handled", and
// the right one could run with a wrong answer.
TEST_P(CommandSearch, FindsTheFirstMatchingEntry) {
  CDerivedTarget target;
  EXPECT_EQ(Command(target, GetParam().id), GetParam().handled) << GetParam().id;
  EXPECT_EQ(g_log, GetParam().ran) << GetParam().id;
}

// The ids around the range test both its ends: 199 is not handled, 200 and 210 reach OnRange, and
// 211 falls to the base map. kUpdateOnlyEnables has an update entry alone, so as a command it
// counts as unhandled.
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

// The search goes from a derived map to its base, not the other way, so a plain base object does
// not find the derived entry for kFirstWins.
TEST_F(Routing, BaseObjectUsesItsOwnMapOnly) {
  CBaseTarget base;
  EXPECT_TRUE(Command(base, kOverridden));
  EXPECT_FALSE(Command(base, kFirstWins));
  EXPECT_EQ(g_log, (Log{"Base::OnOverridden"}));
}

// The id has both a command and an update entry, and the notification code picks between them. For
// kCommandOnly the bare query fails, because enabling by a command handler is the work of DoUpdate
// and not of the map search.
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

// Given an info structure, the search fills in the target and runs nothing. kBaseOnly is found in
// the base map, yet the target reported is the object that was asked.
TEST_F(Routing, HandlerInfoOnlyReports) {
  CDerivedTarget target;
  AFX_CMDHANDLERINFO info{nullptr};
  EXPECT_TRUE(target.OnCmdMsg(kBaseOnly, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &target);
  CCmdUI ui;
  // Reset before each further call, so that a pointer left by the previous one cannot pass for a
  // new answer.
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

// DoUpdate lets an update handler decide if there is one. Without one, the mere existence of a
// command handler enables the item, and with neither it is disabled.
TEST_P(Enabling, UpdateHandlerDecidesOrACommandHandlerEnables) {
  CDerivedTarget target;
  CCmdUI ui;
  ui.m_nID = GetParam().id;
  EXPECT_EQ(ui.DoUpdate(&target), GetParam().enabled) << GetParam().id;
  EXPECT_EQ(ui.IsEnabled(), GetParam().enabled);
  EXPECT_EQ(g_log, GetParam().ran) << "only update handlers run";
}

// kUpdateDisables also has a command handler, but its update handler prevails and the item is
// disabled. kCommandOnly, kBaseOnly and kRangeSingle are enabled with an empty log, as their
// command handlers are looked up but not run. kUpdateSilent stays enabled because its handler does
// not object.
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

// The first query leaves the object disabled. The second handler does not call Enable, so the item
// can come out enabled only if DoUpdate resets the state before asking.
TEST_F(Routing, EachUpdateStartsAfresh) {
  CDerivedTarget target;
  CCmdUI ui;
  ui.m_nID = kUpdateDisables;
  EXPECT_FALSE(ui.DoUpdate(&target));
  ui.m_nID = kUpdateSilent;  // the same object asked again, for another item
  EXPECT_TRUE(ui.DoUpdate(&target));
}

}  // namespace
