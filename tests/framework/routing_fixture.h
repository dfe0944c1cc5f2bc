// What the routing tests share: the log of the handlers that ran, the ids
// of their commands and a fixture that starts each test with an empty log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cmdtarget.h"

namespace routing {

// The handlers that ran, in order.
inline std::vector<std::string> g_log;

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

class Routing : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  // Runs the command id on target; returns whether it was handled.
  static bool Command(CCmdTarget& target, UINT id) {
    return target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE;
  }
  using Log = std::vector<std::string>;
};

}  // namespace routing
