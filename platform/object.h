// The root of the framework's classes and its run-time class records.
#pragma once

#include "platform/win32api.h"

// Each class carries one static record pointing to its base's record, and a virtual call finds the
// record of an object's actual class.
class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF: not serialisable
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

// Pastes the name: RUNTIME_CLASS(CObject) becomes (&CObject::classCObject).
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
// Leaves the class in public access, so private members after it need their own specifier.
#define DECLARE_DYNAMIC(class_name)             \
 public:                                        \
  static const CRuntimeClass class##class_name; \
  const CRuntimeClass* GetRuntimeClass() const override;
// Use it in one source file only, as it defines the static record; the nullptr leaves
// m_pfnCreateObject without a factory.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                   \
  const CRuntimeClass class_name::class##class_name = {                                  \
      #class_name, sizeof(class_name), 0xFFFF, nullptr, RUNTIME_CLASS(base_class_name)}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* cls) const;
};
