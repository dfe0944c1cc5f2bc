// The program's menus and strings as tables, for platforms without a
// resource compiler; the entry hands them to the framework.
#pragma once

#include "platform/resources.h"

extern const AfxMenuResource g_dravinMenus[];
extern const AfxStringResource g_dravinStrings[];
