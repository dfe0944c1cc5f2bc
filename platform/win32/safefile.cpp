// Safe file replacement on the Win32 file interface. The content is
// gathered in a scratch file of the user's temporary folder, which the
// system deletes when it is closed, even when the program is killed. The
// reason of a failure is the system's own (GetLastError), never a C
// runtime's errno left over from an earlier call.
#include "platform/safefile.h"

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

CString TextOf(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  CString text = n != 0 && buffer != nullptr ? CString(buffer, n) : CString(L"Error ") + std::to_wstring(code);
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return text;
}

// The error of the call that just failed; never "success".
DWORD LastError() {
  const DWORD code = ::GetLastError();
  return code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE;
}

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void reset(HANDLE h) {
    Close();
    h_ = h;
  }
  HANDLE release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  bool Close() {
    const bool ok = !valid() || ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// Writes all of data at the handle's position. A write that stops short
// without an error is a full disk.
DWORD WriteAll(HANDLE h, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 24) ? (1u << 24) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(h, data, chunk, &written, nullptr)) return LastError();
    if (written == 0) return ERROR_DISK_FULL;
    data += written;
    size -= written;
  }
  return ERROR_SUCCESS;
}

bool SeekTo(HANDLE h, LONGLONG at) {
  LARGE_INTEGER to{};
  to.QuadPart = at;
  return ::SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

// The path the system resolved the handle to, links followed, in a form
// every call here takes.
CString FinalPath(HANDLE h, const CString& fallback) {
  std::vector<wchar_t> buffer(1024);
  DWORD n = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  }
  if (n == 0 || n >= buffer.size()) return fallback;
  CString path(buffer.data(), n);
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0 && path.size() < MAX_PATH) return path.substr(4);
  return path;
}

CString FolderOf(const CString& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == CString::npos ? CString(L".") : path.substr(0, slash + 1);
}

// The access list and owner of a file, as bytes to compare.
std::string SecurityOf(const CString& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    return "?";
  }
  std::string bytes;
  if (owner != nullptr) bytes.append(static_cast<const char*>(owner), ::GetLengthSid(owner));
  bytes += '|';
  if (dacl != nullptr) bytes.append(reinterpret_cast<const char*>(dacl), dacl->AclSize);
  ::LocalFree(sd);
  return bytes;
}

}  // namespace

struct CSafeFileWriter::State {
  ~State() {
    if (stream != nullptr) std::fclose(stream);
  }

  std::FILE* stream = nullptr;  // the scratch file with the content
  std::string content;
  CString path;  // the file that gets the content, links followed
  bool exists = false;
  bool device = false;
  DWORD links = 1;
  DWORD attributes = 0;
  Handle target;  // a device, open for writing

  bool Failed(DWORD code, CString* reason) {
    *reason = TextOf(code);
    return false;
  }
  DWORD CreateNew();
  bool Replace();
  DWORD WriteInPlace();
};

CSafeFileWriter::CSafeFileWriter() = default;
CSafeFileWriter::~CSafeFileWriter() = default;

CString CSafeFileWriter::ReasonFor(int error) {
  const wchar_t* text = _wcserror(error);
  return text != nullptr ? CString(text) : CString(L"Unknown error");
}

std::FILE* CSafeFileWriter::Stream() const { return m_state ? m_state->stream : nullptr; }

bool CSafeFileWriter::Open(const CString& path, CString* reason) {
  m_state.reset();
  auto state = std::make_unique<State>();
  state->path = path;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return state->Failed(ERROR_ACCESS_DENIED, reason);
  }
  Handle probe(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (probe.valid()) {
    state->exists = true;
    state->device = ::GetFileType(probe.get()) != FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!state->device && ::GetFileInformationByHandle(probe.get(), &info)) {
      state->links = info.nNumberOfLinks;
      state->attributes = info.dwFileAttributes;
    }
    if (!state->device) state->path = FinalPath(probe.get(), path);
    probe.Close();
    // Opened as a plain write opens it: a file another program holds
    // without sharing is refused here, untouched.
    Handle check(::CreateFileW(state->path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!check.valid()) return state->Failed(LastError(), reason);
    if (state->device) state->target.reset(check.release());
  } else {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return state->Failed(error, reason);
    const DWORD folder = ::GetFileAttributesW(FolderOf(path).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY)) {
      return state->Failed(ERROR_PATH_NOT_FOUND, reason);
    }
  }

  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t scratch[MAX_PATH + 1] = {};
  if (::GetTempPathW(MAX_PATH, folder) == 0 || !::GetTempFileNameW(folder, L"drv", 0, scratch)) {
    return state->Failed(LastError(), reason);
  }
  HANDLE h = ::CreateFileW(scratch, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = LastError();
    ::DeleteFileW(scratch);
    return state->Failed(error, reason);
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  state->stream = fd >= 0 ? _fdopen(fd, "w+b") : nullptr;
  if (state->stream == nullptr) {
    if (fd >= 0) {
      _close(fd);
    } else {
      ::CloseHandle(h);
    }
    return state->Failed(ERROR_NOT_ENOUGH_MEMORY, reason);
  }
  m_state = std::move(state);
  return true;
}

bool CSafeFileWriter::Commit(CString* reason) {
  const std::unique_ptr<State> state = std::move(m_state);
  if (!state || state->stream == nullptr) {
    *reason = ReasonFor(EBADF);
    return false;
  }
  // Back from the scratch file; its own errors are the C runtime's.
  errno = 0;
  if (std::fflush(state->stream) != 0 || std::ferror(state->stream)) {
    *reason = ReasonFor(errno != 0 ? errno : EIO);
    return false;
  }
  std::rewind(state->stream);
  char block[65536];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, state->stream)) > 0) state->content.append(block, n);
  if (std::ferror(state->stream)) {
    *reason = ReasonFor(errno != 0 ? errno : EIO);
    return false;
  }
  std::fclose(state->stream);
  state->stream = nullptr;

  if (state->device) {
    // A device cannot be replaced; it is written directly.
    const DWORD error = WriteAll(state->target.get(), state->content.data(), state->content.size());
    const bool closed = state->target.Close();
    if (error != ERROR_SUCCESS) return state->Failed(error, reason);
    return closed || state->Failed(LastError(), reason);
  }
  if (!state->exists) {
    const DWORD error = state->CreateNew();
    return error == ERROR_SUCCESS || state->Failed(error, reason);
  }
  if (state->Replace()) return true;
  const DWORD error = state->WriteInPlace();
  return error == ERROR_SUCCESS || state->Failed(error, reason);
}

// A new file is created where a plain write creates it (through a link
// that points nowhere yet, too), and removed again when it cannot be
// completed. One that appeared meanwhile is written in place instead.
DWORD CSafeFileWriter::State::CreateNew() {
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  const bool appeared = ::GetLastError() == ERROR_ALREADY_EXISTS;
  const CString created = FinalPath(file.get(), path);
  if (appeared) {
    file.Close();
    path = created;
    return WriteInPlace();
  }
  DWORD error = WriteAll(file.get(), content.data(), content.size());
  if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.get())) error = LastError();
  if (!file.Close() && error == ERROR_SUCCESS) error = LastError();
  if (error != ERROR_SUCCESS) ::DeleteFileW(created.c_str());
  return error;
}

// Replaces the target whole, when the new file keeps everything the old
// one had: its only link, and an access list that the replacement keeps
// (where the system cannot carry it over, the new file must have it
// already). False, with nothing left beside the target, when it cannot.
bool CSafeFileWriter::State::Replace() {
  if (links != 1) return false;  // the other names would keep the old content
  // A program holding the file without letting it be moved keeps it from
  // being replaced; ask before ReplaceFileW, which may leave a file of its
  // own behind when it fails.
  Handle movable(::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!movable.valid()) return false;
  movable.Close();
  wchar_t temp[MAX_PATH + 1] = {};
  if (!::GetTempFileNameW(FolderOf(path).c_str(), L"drv", 0, temp)) return false;
  bool done = false;
  {
    Handle file(::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    done = file.valid() && WriteAll(file.get(), content.data(), content.size()) == ERROR_SUCCESS &&
           ::FlushFileBuffers(file.get());
    done = file.Close() && done;
  }
  done = done && SecurityOf(temp) == SecurityOf(path);
  const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  done = done && (kept == 0 || ::SetFileAttributesW(temp, kept));
  done = done && ::ReplaceFileW(path.c_str(), temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                nullptr);
  if (!done) ::DeleteFileW(temp);
  return done;
}

// Overwrites the target where it lies. What lies beyond the old end is
// written first: where the space cannot be reserved ahead, growing the file
// is the reservation, and a failure there shrinks it back to the old
// content. Only then is the old content overwritten and the file cut to
// its new length.
DWORD CSafeFileWriter::State::WriteInPlace() {
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  LARGE_INTEGER old{};
  if (!::GetFileSizeEx(file.get(), &old)) return LastError();
  const auto size = static_cast<LONGLONG>(content.size());
  if (size > old.QuadPart) {
    FILE_ALLOCATION_INFO reserve{};
    reserve.AllocationSize.QuadPart = size;
    ::SetFileInformationByHandle(file.get(), FileAllocationInfo, &reserve, sizeof reserve);
    const auto at = static_cast<std::size_t>(old.QuadPart);
    DWORD error = SeekTo(file.get(), old.QuadPart) ? ERROR_SUCCESS : LastError();
    if (error == ERROR_SUCCESS) error = WriteAll(file.get(), content.data() + at, content.size() - at);
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.get())) error = LastError();
    if (error != ERROR_SUCCESS) {
      if (SeekTo(file.get(), old.QuadPart)) ::SetEndOfFile(file.get());
      return error;
    }
  }
  const std::size_t head = size < old.QuadPart ? content.size() : static_cast<std::size_t>(old.QuadPart);
  if (!SeekTo(file.get(), 0)) return LastError();
  if (const DWORD error = WriteAll(file.get(), content.data(), head)) return error;
  if (!SeekTo(file.get(), size) || !::SetEndOfFile(file.get())) return LastError();
  if (!::FlushFileBuffers(file.get())) return LastError();
  if (!file.Close()) return LastError();
  return ERROR_SUCCESS;
}
