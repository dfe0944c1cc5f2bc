// Replacing a file safely. The new content is gathered first and reaches
// the target only on Commit, in one of two ways:
// - replaced whole: written to a new file beside the target, which takes
//   the target's place by rename once complete, when that new file can
//   keep everything the old one had (its only link, owner, group, mode,
//   access list and extended attributes) in a folder the user may write;
// - written in place otherwise (another link, another owner, a folder the
//   user may not write, no room for a second copy, a name too long for a
//   temporary one): the space the new content needs is reserved before a
//   byte changes, then the file is overwritten and cut to its new length.
// A failure that can be foreseen (no space, no right to write, a file too
// large) leaves the old content as it was and nothing beside it, and says
// the system's reason. A link is followed to the file it names, as a plain
// write would. Targets that are not regular files (devices, pipes) are
// written directly.
#pragma once

#include <cstdio>
#include <memory>

#include "platform/types.h"

class CSafeFileWriter {
 public:
  CSafeFileWriter();
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;
  ~CSafeFileWriter();  // an uncommitted content is discarded

  // Checks that path may be written, as a plain write would, and opens a
  // binary stream for the content that will become path. On failure
  // returns false and sets the system's reason.
  bool Open(const CString& path, CString* reason);
  // Where the content goes; nothing reaches the target before Commit.
  std::FILE* Stream() const;
  // Moves the content into place. On failure the target keeps its old
  // content and the reason is set.
  bool Commit(CString* reason);
  // The system's text for an errno value.
  static CString ReasonFor(int error);

 private:
  struct State;  // one per system
  std::unique_ptr<State> m_state;
};
