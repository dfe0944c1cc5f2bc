// Safe file replacement on the POSIX file interface. Paths are the system's
// bytes from the moment the wide name has been encoded: a link may lead into
// a folder whose name is no valid UTF-8, and such a name must reach rename
// and unlink exactly as the system gave it.
#include "platform/safefile.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Wide paths become UTF-8 at the system boundary, as the toolkit names files.
std::string Narrow(const CString& wide) {
  std::string out;
  for (const wchar_t wc : wide) {
    const auto c = static_cast<std::uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

CString Widen(const char* text) {
  CString out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    std::uint32_t c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra > 0) c &= 0x3Fu >> extra;
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
    out += static_cast<wchar_t>(c);
  }
  return out;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows links to the file they name, as opening the path for writing
// would; a dangling link gives the name it points to, where a plain write
// creates the file.
int Resolve(std::string path, std::string* resolved) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) break;
      return errno;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hops == 40) return ELOOP;
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;
    const std::string to(link.data(), static_cast<std::size_t>(n));
    if (to.empty()) return ENOENT;
    const std::string folder = FolderOf(path);
    path = to[0] == '/' ? to : (folder == "/" ? "/" : folder + "/") + to;
  }
  *resolved = path;
  return 0;
}

int Close(int& fd) {
  int error = 0;
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) error = errno;
  fd = -1;
  return error;
}

// A pipe whose reader has gone answers a write with SIGPIPE, which would end
// the program: while the content is written the signal is held, the write
// reports EPIPE instead, and a signal raised meanwhile is taken back.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalHeld() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec none{};
      while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool wasPending_ = false;
};

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteAllAt(int fd, const char* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A file larger than the process may write is refused before a byte is
// written, rather than cut off at the limit.
int CheckSizeLimit(std::size_t size) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    return EFBIG;
  }
  return 0;
}

// Gives a complete unnamed file a name in dir; fails if the name is taken.
int LinkUnnamed(int fd, int dir, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// A name for the temporary file beside the target, ".name.XXXXXX", with the
// name shortened (at a character boundary) where the whole would not fit.
std::string TemporaryName(const std::string& name, long nameMax) {
  static std::uint32_t counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t bits = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix = ".";
  for (int i = 0; i < 6; ++i) {
    suffix += kLetters[bits % 62];
    bits /= 62;
  }
  const std::size_t room = nameMax > 8 ? static_cast<std::size_t>(nameMax) - 1 - suffix.size() : 0;
  std::size_t keep = name.size() < room ? name.size() : room;
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + suffix;
}

// Opens a new file for the content in dir: one without a name where the
// filesystem has them, else a named temporary file beside name, whose name
// is set in *named only once this call created it.
int OpenTemporary(int dir, const std::string& name, long nameMax, mode_t mode, std::string* named) {
  int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    const std::string candidate = TemporaryName(name, nameMax);
    fd = ::openat(dir, candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      *named = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
  return fd;
}

// Gives the new file the extended attributes of the old one, the access
// list among them, and only those. False when one cannot be copied.
bool CopyAttributes(int from, int to) {
  auto names = [](int fd, std::vector<std::string>* out) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a filesystem without attributes
    std::vector<char> list(static_cast<std::size_t>(size) + 1);
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0) return false;
    for (ssize_t i = 0; i < got;) {
      const std::string name(list.data() + i);
      out->push_back(name);
      i += static_cast<ssize_t>(name.size()) + 1;
    }
    return true;
  };
  auto value = [](int fd, const std::string& name, std::string* out) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    out->resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), out->data(), out->size());
    if (got < 0) return false;
    out->resize(static_cast<std::size_t>(got));
    return true;
  };
  std::vector<std::string> old, fresh;
  if (!names(from, &old) || !names(to, &fresh)) return false;
  for (const std::string& name : fresh) {
    bool kept = false;
    for (const std::string& o : old) kept = kept || o == name;
    if (!kept && ::fremovexattr(to, name.c_str()) != 0) return false;
  }
  for (const std::string& name : old) {
    std::string want, have;
    if (!value(from, name, &want)) return false;
    if (value(to, name, &have) && have == want) continue;  // a label the system gave already
    if (::fsetxattr(to, name.c_str(), want.data(), want.size(), 0) != 0) return false;
  }
  return true;
}

}  // namespace

struct CSafeFileWriter::State {
  ~State() {
    if (stream != nullptr) std::fclose(stream);
    std::free(buffer);
    Close(target);
  }

  std::FILE* stream = nullptr;  // the content, gathered in memory
  char* buffer = nullptr;
  std::size_t size = 0;
  std::string path;  // the file that gets the content, links followed
  bool exists = false;
  struct stat old {};
  int target = -1;  // the existing target, open for writing

  bool Committed(int error, CString* reason) {
    if (error == 0) return true;
    *reason = ReasonFor(error);
    return false;
  }
  int CreateNew();
  bool Replace();
  int WriteInPlace();
};

CSafeFileWriter::CSafeFileWriter() = default;
CSafeFileWriter::~CSafeFileWriter() = default;

CString CSafeFileWriter::ReasonFor(int error) { return Widen(std::strerror(error)); }

std::FILE* CSafeFileWriter::Stream() const { return m_state ? m_state->stream : nullptr; }

bool CSafeFileWriter::Open(const CString& path, CString* reason) {
  m_state.reset();
  auto state = std::make_unique<State>();
  const std::string given = Narrow(path);
  if (given.empty()) return state->Committed(ENOENT, reason);
  if (const int error = Resolve(given, &state->path)) return state->Committed(error, reason);

  // Opened as a plain write opens it, so that a file the user may not
  // write (or a folder) is refused here, untouched; nothing is truncated.
  state->target = ::open(state->path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  state->exists = state->target >= 0;
  if (state->exists) {
    if (::fstat(state->target, &state->old) != 0) return state->Committed(errno, reason);
  } else if (errno != ENOENT) {
    return state->Committed(errno, reason);
  } else if (::faccessat(AT_FDCWD, FolderOf(state->path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return state->Committed(errno, reason);
  }
  state->stream = ::open_memstream(&state->buffer, &state->size);
  if (state->stream == nullptr) return state->Committed(errno, reason);
  m_state = std::move(state);
  return true;
}

bool CSafeFileWriter::Commit(CString* reason) {
  const std::unique_ptr<State> state = std::move(m_state);
  if (!state || state->stream == nullptr) {
    *reason = ReasonFor(EBADF);
    return false;
  }
  errno = 0;
  if (std::fflush(state->stream) != 0 || std::ferror(state->stream)) {
    return state->Committed(errno != 0 ? errno : ENOMEM, reason);
  }
  const PipeSignalHeld held;
  if (!state->exists) return state->Committed(state->CreateNew(), reason);
  if (!S_ISREG(state->old.st_mode)) {
    // A device or pipe cannot be replaced; it is written directly.
    int error = WriteAll(state->target, state->buffer, state->size);
    const int closed = Close(state->target);
    return state->Committed(error != 0 ? error : closed, reason);
  }
  if (state->Replace()) return true;
  int error = state->WriteInPlace();
  const int closed = Close(state->target);
  return state->Committed(error != 0 ? error : closed, reason);
}

// A new file: the content goes to a file without a name in the folder, so
// that neither a failure nor a kill leaves anything, and gets the name only
// once complete. Where the filesystem has no unnamed files, a named
// temporary file stands in.
int CSafeFileWriter::State::CreateNew() {
  if (const int error = CheckSizeLimit(size)) return error;
  const std::string folder = FolderOf(path);
  const std::string name = NameOf(path);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  std::string named;
  int fd = OpenTemporary(dir, name, ::fpathconf(dir, _PC_NAME_MAX), 0666, &named);
  int error = fd < 0 ? errno : 0;
  if (error == 0) error = WriteAll(fd, buffer, size);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0) {
    if (named.empty()) {
      error = LinkUnnamed(fd, dir, name);
    } else if (::renameat(dir, named.c_str(), dir, name.c_str()) != 0) {
      error = errno;
    } else {
      named.clear();
    }
  }
  const int closed = Close(fd);
  if (error == 0) error = closed;
  if (!named.empty()) ::unlinkat(dir, named.c_str(), 0);
  if (error == 0) ::fsync(dir);  // the new name itself lasts
  Close(dir);
  return error;
}

// Replaces the target whole by rename, when the new file can be everything
// the old one was. False, with nothing left beside the target, when it
// cannot; the content is then written in place.
bool CSafeFileWriter::State::Replace() {
  if (old.st_nlink != 1) return false;  // the other names would keep the old content
  if (CheckSizeLimit(size) != 0) return false;
  const std::string folder = FolderOf(path);
  const std::string name = NameOf(path);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const long nameMax = ::fpathconf(dir, _PC_NAME_MAX);
  std::string named;  // the temporary file's name, once it has one
  int fd = OpenTemporary(dir, name, nameMax, 0600, &named);
  const bool unnamed = fd >= 0 && named.empty();
  bool done = fd >= 0;
  // Owner and group first (a change of owner clears the set-id bits), then
  // the attributes (the access list among them), then the mode.
  struct stat now {};
  done = done && ::fstat(fd, &now) == 0;
  done = done && ((now.st_uid == old.st_uid && now.st_gid == old.st_gid) ||
                  ::fchown(fd, old.st_uid, old.st_gid) == 0);
  done = done && CopyAttributes(target, fd);
  done = done && ::fchmod(fd, old.st_mode & 07777) == 0;
  done = done && ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
  done = done && WriteAll(fd, buffer, size) == 0 && ::fsync(fd) == 0;
  if (done && unnamed) {
    int error = EEXIST;
    for (int attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
      named = TemporaryName(name, nameMax);
      error = LinkUnnamed(fd, dir, named);
    }
    if (error != 0) named.clear();
    done = error == 0;
  }
  done = Close(fd) == 0 && done;
  done = done && ::renameat(dir, named.c_str(), dir, name.c_str()) == 0;
  if (done) named.clear();
  if (!named.empty()) ::unlinkat(dir, named.c_str(), 0);
  // Without this the rename may not outlast a crash, and the old file return.
  if (done) ::fsync(dir);
  Close(dir);
  return done;
}

// Overwrites the target where it lies. The space is reserved first, so a
// full disk or quota is found before a byte of the old content changes;
// the file is cut to its new length only once the new content is in.
int CSafeFileWriter::State::WriteInPlace() {
  if (const int error = CheckSizeLimit(size)) return error;
  const off_t length = static_cast<off_t>(size);
  if (length > 0 && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, length) != 0) {
    int error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS) {
      // This filesystem cannot reserve space without growing the file: the
      // part beyond the old end is reserved by growing it, and on a failure
      // it shrinks back. Blocks the old content already has are overwritten
      // unreserved, which a filesystem that copies on write may refuse
      // half-way.
      error = length > old.st_size ? ::posix_fallocate(target, old.st_size, length - old.st_size) : 0;
    }
    if (error != 0) {
      const int shrunk = ::ftruncate(target, old.st_size);  // the old length, as before
      (void)shrunk;
      return error;
    }
  }
  if (const int error = WriteAllAt(target, buffer, size, 0)) return error;
  if (::ftruncate(target, length) != 0) return errno;
  if (::fsync(target) != 0) return errno;
  return 0;
}
