// Command targets and their static message maps, and CCmdUI, the enabling
// of one command. No window is needed here: the maps and the routing work
// on the objects alone.
#pragma once

#include "platform/object.h"
#include "platform/win32api.h"

#define afx_msg

#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (static_cast<int>(0xFFFFFFFFu))

class CCmdTarget;
class CCmdUI;
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

// Message maps. Each entry binds a message (and, for commands, a
// notification code and a range of ids) to a handler. The handler thunk
// unpacks the parameters and reports whether the message counts as handled.
struct AFX_MSGCALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  void* pExtra;  // CCmdUI* for update queries
  LRESULT result;
};
using AFX_PMSG = bool (*)(CCmdTarget* target, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                  \
 protected:                                    \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                \
    using ThisClass = theClass;                                                    \
    using TheBaseClass = baseClass;                                                \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                  \
  {0, 0, 0, 0, nullptr}                                                                    \
  }                                                                                        \
  ;                                                                                        \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                      \
  }

#define AFX_THIS(t) static_cast<ThisClass*>(t)

#define ON_COMMAND(id, memberFxn)                                                             \
  {WM_COMMAND, CN_COMMAND, (id), (id), [](CCmdTarget* t, AFX_MSGCALL&) {                      \
     (AFX_THIS(t)->*(memberFxn))();                                                           \
     return true;                                                                             \
   }},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                   \
  {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), (id), (id),                           \
   [](CCmdTarget* t, AFX_MSGCALL& c) {                                                        \
     (AFX_THIS(t)->*(memberFxn))(static_cast<CCmdUI*>(c.pExtra));                             \
     return true;                                                                             \
   }},

// The first entry for message, code and id in map or its bases, or null.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code,
                                            UINT id);

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Looks for a command or update handler for nID in the message map and
  // its bases. With pHandlerInfo set it only reports whether one exists.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The enabling of one command, asked of the command targets before its
// menu shows and again before the command runs. The framework's menus
// derive from it to grey the item as well.
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;  // the item's position in its menu

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);

  // Asks target; a command nobody answers for is enabled exactly when some
  // target has a command handler for it. Returns the enabling.
  bool DoUpdate(CCmdTarget* target);
  bool IsEnabled() const { return m_bEnabled; }

 private:
  bool m_bEnableChanged = false;
  bool m_bEnabled = false;
};
