/*
 * Finds and runs command handlers through static message maps, and works out whether a command is
 * enabled. OnCmdMsg either runs the entry it finds or, given pHandlerInfo, only names the target;
 * CCmdUI::DoUpdate uses both ways in turn.
 */
#include "platform/cmdtarget.h"

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code,
                                            UINT id) {
  for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
      // Derived maps are searched before their bases, so the nearest class wins. An entry for ids
      // 10 to 20 matches id 20 as well.
      if (e->nMessage == message && e->nCode == code && e->nID <= id && id <= e->nLastID) {
        return e;
      }
    }
  }
  return nullptr;
}

// ---- CCmdTarget

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  const AFX_MSGMAP_ENTRY* e =
      AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (e == nullptr) return FALSE;
  if (pHandlerInfo != nullptr) {
    pHandlerInfo->pTarget = this;
    return TRUE;
  }
  AFX_MSGCALL call{WM_COMMAND, MAKEWPARAM(nID, nCode), 0, pExtra, 0};
  e->pfn(this, call);
  return TRUE;
}

// ---- CCmdUI

void CCmdUI::Enable(BOOL bOn) {
  m_bEnableChanged = true;
  m_bEnabled = bOn != FALSE;
}

bool CCmdUI::DoUpdate(CCmdTarget* target) {
  m_bEnableChanged = false;
  target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  // No update handler called Enable, so the presence of a command handler decides.
  if (!m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr};
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &info));
  }
  return m_bEnabled;
}
