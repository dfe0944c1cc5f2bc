/* The window title and the menu bar, written once: the Windows resource
   script and the table the other platforms load both expand these. */
#pragma once

#include "res/resource.h"

#define DRAVIN_TITLE "Dravin"

#define DRAVIN_MAIN_MENU(POPUP, ITEM, SEPARATOR, END_POPUP) \
  POPUP("&File")                                            \
  ITEM("E&xit", ID_APP_EXIT)                                \
  SEPARATOR()                                               \
  ITEM("&Save", ID_FILE_SAVE_DATA)                          \
  END_POPUP()                                               \
  POPUP("&Help")                                            \
  ITEM("&About...", ID_APP_ABOUT)                           \
  END_POPUP()
