// Resources for platforms without a resource compiler: the program lists
// its strings and menus in tables and hands them to the framework at
// start-up; LoadStringW and LoadMenuW read them. A menu is a flat list:
// popups open a level, kEnd closes it, kLast ends the list.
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

// The module's menus and strings, each table ended by an entry of id 0;
// they must live as long as the process. Before the first call the module
// has none. The backend defines it.
void AfxSetResourceTables(const AfxMenuResource* menus, const AfxStringResource* strings);
