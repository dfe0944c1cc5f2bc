// The program's resources as tables, for platforms without a resource
// compiler; the same definitions build the Windows resource script.
#include "res/resourcetables.h"

#include "res/mainframe.h"

#define DRAVIN_WIDE2(s) L##s
#define DRAVIN_WIDE(s) DRAVIN_WIDE2(s)
#define TABLE_POPUP(text) {AfxMenuEntry::kPopup, DRAVIN_WIDE(text), 0},
#define TABLE_ITEM(text, id) {AfxMenuEntry::kItem, DRAVIN_WIDE(text), (id)},
#define TABLE_SEPARATOR() {AfxMenuEntry::kSeparator, nullptr, 0},
#define TABLE_END_POPUP() {AfxMenuEntry::kEnd, nullptr, 0},

namespace {
const AfxMenuEntry kMainMenu[] = {
    DRAVIN_MAIN_MENU(TABLE_POPUP, TABLE_ITEM, TABLE_SEPARATOR, TABLE_END_POPUP)
    {AfxMenuEntry::kLast, nullptr, 0},
};
}  // namespace

const AfxMenuResource g_dravinMenus[] = {
    {IDR_MAINFRAME, kMainMenu},
    {0, nullptr},
};

const AfxStringResource g_dravinStrings[] = {
    {IDR_MAINFRAME, DRAVIN_WIDE(DRAVIN_TITLE)},
    {0, nullptr},
};
