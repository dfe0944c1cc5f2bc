// Menus and strings from the program's resource tables; the menu bar of a
// top-level window as a QMenuBar.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <memory>
#include <set>

#include "platform/qt/qt_internal.h"
#include "platform/resources.h"

namespace qtb {
namespace {

struct MenuRec;

struct MenuItem {
  AfxMenuEntry::Kind kind;
  std::wstring text;
  UINT id;
  MenuRec* sub;
  bool grayed;
  QPointer<QAction> action;
};

struct MenuRec {
  std::vector<MenuItem> items;
};

std::vector<std::unique_ptr<MenuRec>>& Menus() {
  static std::vector<std::unique_ptr<MenuRec>> menus;
  return menus;
}

MenuRec* FromMenu(HMENU h) {
  auto* m = reinterpret_cast<MenuRec*>(h);
  for (const auto& p : Menus()) {
    if (p.get() == m) return m;
  }
  return nullptr;
}

HMENU ToHandle(MenuRec* m) { return reinterpret_cast<HMENU>(m); }

// One level of the flat table, up to its kEnd (or the table's end).
MenuRec* ParseLevel(const AfxMenuEntry*& e) {
  Menus().push_back(std::make_unique<MenuRec>());
  MenuRec* m = Menus().back().get();
  while (e->kind != AfxMenuEntry::kLast) {
    const AfxMenuEntry& entry = *e++;
    switch (entry.kind) {
      case AfxMenuEntry::kEnd:
        return m;
      case AfxMenuEntry::kPopup: {
        MenuRec* sub = ParseLevel(e);
        m->items.push_back(MenuItem{entry.kind, entry.text, 0, sub, false, nullptr});
        break;
      }
      case AfxMenuEntry::kItem:
        m->items.push_back(MenuItem{entry.kind, entry.text, entry.id, nullptr, false, nullptr});
        break;
      default:
        m->items.push_back(MenuItem{AfxMenuEntry::kSeparator, L"", 0, nullptr, false, nullptr});
        break;
    }
  }
  return m;
}

void FillMenu(QMenu* qmenu, MenuRec* rec, HWND frame);

// A popup's menu: before it shows, the frame hears WM_INITMENUPOPUP.
QMenu* AddPopup(QMenu* parentMenu, QMenuBar* bar, MenuItem& item, int index, HWND frame) {
  const QString text = QString::fromStdWString(item.text);
  QMenu* qmenu = bar != nullptr ? bar->addMenu(text) : parentMenu->addMenu(text);
  MenuRec* sub = item.sub;
  QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [frame, sub, index] {
    SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(ToHandle(sub)),
                 MAKELPARAM(index, 0));
  });
  item.action = qmenu->menuAction();
  item.action->setEnabled(!item.grayed);
  FillMenu(qmenu, sub, frame);
  return qmenu;
}

// A chosen item posts WM_COMMAND to the frame, handled once the menu has
// closed. No shortcut is given: only the mnemonics work.
QAction* AddItem(QMenu* qmenu, QMenuBar* bar, MenuItem& item, HWND frame) {
  const QString text = QString::fromStdWString(item.text);
  QAction* action = bar != nullptr ? bar->addAction(text) : qmenu->addAction(text);
  const UINT id = item.id;
  QObject::connect(action, &QAction::triggered, action, [frame, id] {
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  });
  action->setEnabled(!item.grayed);
  item.action = action;
  return action;
}

void FillMenu(QMenu* qmenu, MenuRec* rec, HWND frame) {
  for (std::size_t i = 0; i < rec->items.size(); ++i) {
    MenuItem& item = rec->items[i];
    if (item.kind == AfxMenuEntry::kSeparator) {
      item.action = qmenu->addSeparator();
    } else if (item.kind == AfxMenuEntry::kPopup) {
      AddPopup(qmenu, nullptr, item, static_cast<int>(i), frame);
    } else {
      AddItem(qmenu, nullptr, item, frame);
    }
  }
}

MenuItem* FindByCommand(MenuRec* rec, UINT id) {
  for (MenuItem& item : rec->items) {
    if (item.kind == AfxMenuEntry::kItem && item.id == id) return &item;
    if (item.kind == AfxMenuEntry::kPopup) {
      if (MenuItem* found = FindByCommand(item.sub, id)) return found;
    }
  }
  return nullptr;
}

}  // namespace

void BuildMenuBar(Window* w) {
  auto* frame = dynamic_cast<FrameWidget*>(w->outer.data());
  if (frame == nullptr) return;
  QMenuBar* bar = frame->menuBar();
  bar->clear();
  MenuRec* rec = FromMenu(w->menu);
  bar->setVisible(rec != nullptr);
  if (rec == nullptr) return;
  for (std::size_t i = 0; i < rec->items.size(); ++i) {
    MenuItem& item = rec->items[i];
    if (item.kind == AfxMenuEntry::kPopup) {
      AddPopup(nullptr, bar, item, static_cast<int>(i), w->handle());
    } else if (item.kind == AfxMenuEntry::kItem) {
      AddItem(nullptr, bar, item, w->handle());
    } else {
      item.action = bar->addSeparator();
    }
  }
}

}  // namespace qtb

using namespace qtb;

namespace {
const AfxMenuResource kNoMenus[] = {{0, nullptr}};
const AfxStringResource kNoStrings[] = {{0, nullptr}};
const AfxMenuResource* g_menus = kNoMenus;
const AfxStringResource* g_strings = kNoStrings;
}  // namespace

void AfxSetResourceTables(const AfxMenuResource* menus, const AfxStringResource* strings) {
  g_menus = menus != nullptr ? menus : kNoMenus;
  g_strings = strings != nullptr ? strings : kNoStrings;
}

HMENU LoadMenuW(HINSTANCE, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const auto id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(name));
  for (const AfxMenuResource* r = g_menus; r->id != 0; ++r) {
    if (r->id != id) continue;
    const AfxMenuEntry* e = r->entries;
    return ToHandle(ParseLevel(e));
  }
  return nullptr;
}

HMENU GetMenu(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w != nullptr && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

int GetMenuItemCount(HMENU menu) {
  MenuRec* m = FromMenu(menu);
  return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
  MenuRec* m = FromMenu(menu);
  if (m == nullptr || pos < 0 || pos >= static_cast<int>(m->items.size())) {
    return static_cast<UINT>(-1);
  }
  const MenuItem& item = m->items[static_cast<std::size_t>(pos)];
  if (item.kind == AfxMenuEntry::kPopup) return static_cast<UINT>(-1);
  return item.kind == AfxMenuEntry::kItem ? item.id : 0;
}

HMENU GetSubMenu(HMENU menu, int pos) {
  MenuRec* m = FromMenu(menu);
  if (m == nullptr || pos < 0 || pos >= static_cast<int>(m->items.size())) return nullptr;
  const MenuItem& item = m->items[static_cast<std::size_t>(pos)];
  return item.kind == AfxMenuEntry::kPopup ? ToHandle(item.sub) : nullptr;
}

BOOL EnableMenuItem(HMENU menu, UINT itemRef, UINT flags) {
  MenuRec* m = FromMenu(menu);
  if (m == nullptr) return -1;
  MenuItem* item = nullptr;
  if (flags & MF_BYPOSITION) {
    if (itemRef < m->items.size()) item = &m->items[itemRef];
  } else {
    item = FindByCommand(m, itemRef);
  }
  if (item == nullptr) return -1;
  const BOOL previous = item->grayed ? MF_GRAYED : MF_ENABLED;
  item->grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
  if (item->action) item->action->setEnabled(!item->grayed);
  return previous;
}

int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int max) {
  if (buffer == nullptr || max <= 0) return 0;
  buffer[0] = L'\0';
  for (const AfxStringResource* s = g_strings; s->id != 0; ++s) {
    if (s->id != id) continue;
    const std::wstring text = s->text;
    const int n = std::min(static_cast<int>(text.size()), max - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = L'\0';
    return n;
  }
  return 0;
}
