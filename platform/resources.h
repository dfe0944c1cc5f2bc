// Resources for platforms without a resource compiler: the program lists
// its strings and menus in these tables, and LoadStringW and LoadMenuW read
// them. A menu is a flat list: popups open a level, kEnd closes it, an item
// with id 0 is a separator.
#pragma once

#include "platform/win32api.h"

struct AfxMenuEntry {
  enum Kind { kPopup, kItem, kSeparator, kEnd, kLast } kind;
  const wchar_t* text;
  UINT id;
};

struct AfxMenuResource {
  UINT id;
  const AfxMenuEntry* entries;  // ends with a kLast entry
};

struct AfxStringResource {
  UINT id;
  const wchar_t* text;
};

// Each ends with an entry of id 0.
extern const AfxMenuResource g_afxMenus[];
extern const AfxStringResource g_afxStrings[];
