#include "platform/safefile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#endif

namespace {

#ifndef _WIN32
// Paths travel as wide text inside the program and as UTF-8 at the system
// boundary, as the toolkit names files.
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
#endif

}  // namespace

CSafeFileWriter::~CSafeFileWriter() { Discard(); }

#ifdef _WIN32

CString CSafeFileWriter::ReasonFor(int error) {
  const wchar_t* text = _wcserror(error);
  return text != nullptr ? CString(text) : CString(L"Unknown error");
}

namespace {
CString LastErrorText() {
  const DWORD code = ::GetLastError();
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
// Whether path names a file on a disk, as opposed to a device.
bool IsDiskFile(const CString& path) {
  HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;  // let the save itself report the problem
  const DWORD type = ::GetFileType(h);
  ::CloseHandle(h);
  return type == FILE_TYPE_DISK;
}

}  // namespace

bool CSafeFileWriter::Open(const CString& path, CString* reason) {
  Discard();
  m_target = path;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    *reason = LastErrorText();
    return false;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    *reason = LastErrorText();
    return false;
  }
  if (!IsDiskFile(path)) {
    // A device cannot be replaced; write to it directly.
    m_stream = _wfopen(path.c_str(), L"wb");
    if (m_stream == nullptr) {
      *reason = ReasonFor(errno);
      return false;
    }
    return true;
  }
  // The temporary file lives in the target's folder, so the final move
  // stays on one volume.
  const std::size_t slash = path.find_last_of(L"\\/");
  const CString folder = slash == CString::npos ? CString(L".") : path.substr(0, slash + 1);
  wchar_t temp[MAX_PATH + 1] = {};
  if (!::GetTempFileNameW(folder.c_str(), L"drv", 0, temp)) {
    *reason = LastErrorText();
    return false;
  }
  m_temp = temp;
  m_stream = _wfopen(m_temp.c_str(), L"wb");
  if (m_stream == nullptr) {
    const int error = errno;
    ::DeleteFileW(m_temp.c_str());
    m_temp.clear();
    *reason = ReasonFor(error);
    return false;
  }
  return true;
}

bool CSafeFileWriter::Commit(CString* reason) {
  if (m_stream == nullptr) {
    *reason = ReasonFor(EBADF);
    return false;
  }
  std::FILE* stream = m_stream;
  m_stream = nullptr;
  errno = 0;
  const bool flushed =
      std::fflush(stream) == 0 && (m_temp.empty() || _commit(_fileno(stream)) == 0);
  const int flushError = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!flushed || !closed) {
    *reason = ReasonFor(flushError != 0 ? flushError : (errno != 0 ? errno : EIO));
    Discard();
    return false;
  }
  if (m_temp.empty()) return true;  // written in place
  if (!::MoveFileExW(m_temp.c_str(), m_target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *reason = LastErrorText();
    Discard();
    return false;
  }
  m_temp.clear();
  return true;
}

void CSafeFileWriter::Discard() {
  if (m_stream != nullptr) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  if (!m_temp.empty()) {
    ::DeleteFileW(m_temp.c_str());
    m_temp.clear();
  }
}

#else  // POSIX

CString CSafeFileWriter::ReasonFor(int error) { return Widen(std::strerror(error)); }

bool CSafeFileWriter::Open(const CString& path, CString* reason) {
  Discard();
  m_target = path;
  std::string target = Narrow(path);
  if (target.empty()) {
    *reason = ReasonFor(EILSEQ);
    return false;
  }
  // Replace what a link points to, not the link.
  char resolved[PATH_MAX];
  if (::realpath(target.c_str(), resolved) != nullptr) target = resolved;

  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    *reason = ReasonFor(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or pipe cannot be replaced; write to it directly.
    m_stream = std::fopen(target.c_str(), "wb");
    if (m_stream == nullptr) {
      *reason = ReasonFor(errno);
      return false;
    }
    return true;
  }
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    *reason = ReasonFor(errno);
    return false;
  }
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "/." + name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *reason = ReasonFor(errno);
    return false;
  }
  // The new file gets the old one's permissions, or those of a new file.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  m_stream = ::fdopen(fd, "wb");
  if (m_stream == nullptr) {
    *reason = ReasonFor(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  m_temp = Widen(temp.c_str());
  m_target = Widen(target.c_str());
  return true;
}

bool CSafeFileWriter::Commit(CString* reason) {
  if (m_stream == nullptr) {
    *reason = ReasonFor(EBADF);
    return false;
  }
  std::FILE* stream = m_stream;
  m_stream = nullptr;
  int error = 0;
  if (std::fflush(stream) != 0) error = errno;
  if (error == 0 && !m_temp.empty() && ::fsync(::fileno(stream)) != 0) error = errno;
  if (std::fclose(stream) != 0 && error == 0) error = errno;
  if (error != 0) {
    *reason = ReasonFor(error);
    Discard();
    return false;
  }
  if (!m_temp.empty()) {
    if (::rename(Narrow(m_temp).c_str(), Narrow(m_target).c_str()) != 0) {
      *reason = ReasonFor(errno);
      Discard();
      return false;
    }
    m_temp.clear();
  }
  return true;
}

void CSafeFileWriter::Discard() {
  if (m_stream != nullptr) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  if (!m_temp.empty()) {
    ::unlink(Narrow(m_temp).c_str());
    m_temp.clear();
  }
}

#endif
