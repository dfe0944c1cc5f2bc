// Menus and strings from the program's resource tables. A menu is the
// toolkit's own: the menu bar a QMenuBar, each popup a QMenu, each item a
// QAction, which holds its text, its enabled state and its command id; an
// item's position is its place among its menu's actions. A window's menu
// goes with the window.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <cwchar>
#include <vector>

#include "platform/qt/qt_internal.h"
#include "platform/resources.h"

namespace qtb {
namespace {

// The program's resource tables, as it handed them over at start-up.
const AfxMenuResource kNoMenus[] = {{0, nullptr}};
const AfxStringResource kNoStrings[] = {{0, nullptr}};
const AfxMenuResource* g_menus = kNoMenus;
const AfxStringResource* g_strings = kNoStrings;

const AfxMenuEntry* MenuResource(UINT id) {
  for (const AfxMenuResource* r = g_menus; r->id != 0; ++r) {
    if (r->id == id) return r->entries;
  }
  return nullptr;
}

const wchar_t* StringResource(UINT id) {
  for (const AfxStringResource* s = g_strings; s->id != 0; ++s) {
    if (s->id == id) return s->text;
  }
  return nullptr;
}

// Every menu made, by handle: handle n names entry n - 1, so that a menu
// that is gone leaves a handle that names nothing.
std::vector<QPointer<QWidget>>& Menus() {
  static std::vector<QPointer<QWidget>> menus;
  return menus;
}

QWidget* FromMenu(HMENU h) {
  const auto n = reinterpret_cast<UINT_PTR>(h);
  return n >= 1 && n <= Menus().size() ? Menus()[n - 1].data() : nullptr;
}

HMENU ToHandle(const QWidget* menu) {
  if (menu == nullptr) return nullptr;
  const auto it = std::find(Menus().begin(), Menus().end(), menu);
  return it != Menus().end() ? reinterpret_cast<HMENU>(it - Menus().begin() + 1) : nullptr;
}

HMENU NewHandle(QWidget* menu) {
  Menus().emplace_back(menu);
  return reinterpret_cast<HMENU>(Menus().size());
}

// The window whose menu bar holds this menu, if it is a window's yet.
Window* OwnerOf(QWidget* menu) {
  while (auto* popup = qobject_cast<QMenu*>(menu)) menu = popup->parentWidget();
  return menu != nullptr ? FromWidget(menu) : nullptr;
}

// Before a popup shows, its window hears WM_INITMENUPOPUP.
void InitPopup(QMenu* popup) {
  Window* w = OwnerOf(popup);
  QWidget* parent = popup->parentWidget();
  if (w == nullptr || parent == nullptr) return;
  const auto index = static_cast<WORD>(parent->actions().indexOf(popup->menuAction()));
  Send(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(ToHandle(popup)), MAKELPARAM(index, 0));
}

// A chosen item posts WM_COMMAND to its window, handled once the menu has
// closed. No shortcut is given: only the mnemonics work.
void Choose(QAction* item) {
  Window* w = OwnerOf(qobject_cast<QWidget*>(item->parent()));
  if (w != nullptr) PostMessageW(w->handle(), WM_COMMAND, MAKEWPARAM(item->data().toUInt(), 0), 0);
}

// One level of the flat table, up to its kEnd (or the table's end), into a
// menu bar or a popup.
void Fill(QWidget* menu, const AfxMenuEntry*& e) {
  while (e->kind != AfxMenuEntry::kLast) {
    const AfxMenuEntry& entry = *e++;
    const QString text = entry.text != nullptr ? QString::fromWCharArray(entry.text) : QString();
    switch (entry.kind) {
      case AfxMenuEntry::kEnd:
        return;
      case AfxMenuEntry::kPopup: {
        auto* popup = new QMenu(text, menu);
        NewHandle(popup);
        QObject::connect(popup, &QMenu::aboutToShow, popup, [popup] { InitPopup(popup); });
        menu->addAction(popup->menuAction());
        Fill(popup, e);
        break;
      }
      case AfxMenuEntry::kItem: {
        auto* item = new QAction(text, menu);
        item->setData(entry.id);
        QObject::connect(item, &QAction::triggered, item, [item] { Choose(item); });
        menu->addAction(item);
        break;
      }
      default: {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        menu->addAction(separator);
        break;
      }
    }
  }
}

QAction* FindByCommand(const QWidget* menu, UINT id) {
  for (QAction* action : menu->actions()) {
    if (QMenu* popup = action->menu()) {
      if (QAction* found = FindByCommand(popup, id)) return found;
    } else if (!action->isSeparator() && action->data().toUInt() == id) {
      return action;
    }
  }
  return nullptr;
}

QAction* ItemAt(const QWidget* menu, int pos) {
  const QList<QAction*> actions = menu->actions();
  return pos >= 0 && pos < actions.size() ? actions[pos] : nullptr;
}

}  // namespace

void AttachMenuBar(Window* w) {
  auto* frame = dynamic_cast<FrameWidget*>(w->outer.data());
  auto* bar = qobject_cast<QMenuBar*>(FromMenu(w->menu));
  if (frame != nullptr && bar != nullptr) frame->setMenuBar(bar);  // the frame owns it now
}

}  // namespace qtb

using namespace qtb;

void AfxSetResourceTables(const AfxMenuResource* menus, const AfxStringResource* strings) {
  g_menus = menus != nullptr ? menus : kNoMenus;
  g_strings = strings != nullptr ? strings : kNoStrings;
}

HMENU LoadMenuW(HINSTANCE, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const AfxMenuEntry* e = MenuResource(static_cast<UINT>(reinterpret_cast<UINT_PTR>(name)));
  if (e == nullptr) return nullptr;
  auto* bar = new QMenuBar;
  Fill(bar, e);
  return NewHandle(bar);
}

HMENU GetMenu(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w != nullptr && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

int GetMenuItemCount(HMENU menu) {
  const QWidget* m = FromMenu(menu);
  return m != nullptr ? static_cast<int>(m->actions().size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
  const QWidget* m = FromMenu(menu);
  const QAction* item = m != nullptr ? ItemAt(m, pos) : nullptr;
  if (item == nullptr || item->menu() != nullptr) return static_cast<UINT>(-1);
  return item->isSeparator() ? 0 : item->data().toUInt();
}

HMENU GetSubMenu(HMENU menu, int pos) {
  const QWidget* m = FromMenu(menu);
  const QAction* item = m != nullptr ? ItemAt(m, pos) : nullptr;
  return item != nullptr ? ToHandle(item->menu()) : nullptr;
}

BOOL EnableMenuItem(HMENU menu, UINT itemRef, UINT flags) {
  const QWidget* m = FromMenu(menu);
  if (m == nullptr) return -1;
  QAction* item =
      (flags & MF_BYPOSITION) ? ItemAt(m, static_cast<int>(itemRef)) : FindByCommand(m, itemRef);
  if (item == nullptr) return -1;
  const BOOL previous = item->isEnabled() ? MF_ENABLED : MF_GRAYED;
  item->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
  return previous;
}

int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int max) {
  if (buffer == nullptr || max <= 0) return 0;
  buffer[0] = L'\0';
  const wchar_t* text = StringResource(id);
  if (text == nullptr) return 0;
  const int n =
      static_cast<int>(std::min<std::size_t>(std::wcslen(text), static_cast<std::size_t>(max - 1)));
  std::copy_n(text, n, buffer);
  buffer[n] = L'\0';
  return n;
}
