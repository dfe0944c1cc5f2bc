// Replacing a file safely: the new content goes to a temporary file beside
// the target and takes the target's place only once it is complete, so a
// failed save never leaves an existing file truncated or half-written.
// Targets that are not regular files (devices, for instance) are written
// in place.
#pragma once

#include <cstdio>

#include "platform/framework.h"

class CSafeFileWriter {
 public:
  CSafeFileWriter() = default;
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;
  ~CSafeFileWriter();  // discards an uncommitted temporary file

  // Opens a binary stream whose content will become path. On failure
  // returns false and sets the system's reason.
  bool Open(const CString& path, CString* reason);
  std::FILE* Stream() const { return m_stream; }
  // Flushes, closes and moves the content into place. On failure the
  // target is left as it was and the reason is set.
  bool Commit(CString* reason);
  // The system's text for an errno value.
  static CString ReasonFor(int error);

 private:
  void Discard();

  std::FILE* m_stream = nullptr;
  CString m_target;
  CString m_temp;  // empty when writing in place
};
