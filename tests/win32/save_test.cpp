// Saving the samples on Windows, as File, Save does it: CSafeFileWriter
// with FlickWriteSamples, on wide-character paths. A name with non-ASCII
// letters saves to exactly that name, the bytes are the export's CR LF
// lines, and a save that fails leaves the existing file as it was and says
// why.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "export/flickexport.h"
#include "flick/flick.h"
#include "platform/safefile.h"
#include "platform/win32api.h"

namespace {

std::int32_t g_nextReading = 0;
std::int32_t Reading() { return g_nextReading; }

// The record of a three-notification flick read at 1000, 1007 and 1030 ms.
void RecordFlick() {
  const FlickClock previous = FlickSetClock(&Reading);
  const struct {
    std::int32_t at;
    std::int16_t delta;
  } wheel[] = {{1000, 120}, {1007, -240}, {1030, 120}};
  for (const auto& w : wheel) {
    g_nextReading = w.at;
    FlickOnWheel(w.delta);
  }
  FlickOnTick();
  FlickOnTick();
  FlickSetClock(previous);
}

// The system's own text for an error code, as a message box shows it.
std::wstring SystemText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring text = n != 0 ? std::wstring(buffer, n) : L"?";
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return text;
}

constexpr char kFlickBytes[] = "0\t120\t120\r\n7\t-240\t-120\r\n30\t120\t0\r\n";

class WindowsSave : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordFlick();
    ASSERT_EQ(FlickSampleCount(), 3u);
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
    dir_ = std::wstring(temp) + L"dravin-save-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(::GetTickCount64());
    ASSERT_TRUE(::CreateDirectoryW(dir_.c_str(), nullptr));
  }
  void TearDown() override {
    for (const std::wstring& name : Names()) {
      const std::wstring path = dir_ + L"\\" + name;
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!::DeleteFileW(path.c_str())) ::RemoveDirectoryW(path.c_str());
    }
    ::RemoveDirectoryW(dir_.c_str());
  }

  std::wstring PathOf(const std::wstring& name) const { return dir_ + L"\\" + name; }

 public:

  // The folder's entries as the system lists them.
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW((dir_ + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return names;
  }

  static std::string Contents(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<cannot open>";
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    ::CloseHandle(file);
    return bytes;
  }

  static void Write(const std::wstring& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(file);
  }

  // The save of File, Save: open, write the samples, commit.
  static bool Save(const std::wstring& path, CString* reason) {
    CSafeFileWriter writer;
    if (!writer.Open(path, reason)) return false;
    const int error = FlickWriteSamples(writer.Stream());
    if (error != 0) {
      *reason = CSafeFileWriter::ReasonFor(error);
      return false;
    }
    return writer.Commit(reason);
  }

 protected:
  std::wstring dir_;
};

TEST_F(WindowsSave, NonAsciiNameSavesToExactlyThatName) {
  const std::vector<std::wstring> names = {
      L"\u0420\u044b\u0432\u043e\u043a.txt",  // Cyrillic
      L"flick-\u00e9\u00e8\u00fc.tsv",        // Latin with accents
      L"\u4e2d\u6587 \U0001F600 samples",     // CJK, a space, outside the basic plane
  };
  for (const std::wstring& name : names) {
    SCOPED_TRACE(testing::Message() << "name of " << name.size() << " UTF-16 units");
    CString reason;
    ASSERT_TRUE(Save(PathOf(name), &reason)) << std::string(reason.begin(), reason.end());
    EXPECT_EQ(Names(), std::vector<std::wstring>{name})
        << "exactly that name, and nothing beside it";
    EXPECT_EQ(Contents(PathOf(name)), kFlickBytes);
    ::DeleteFileW(PathOf(name).c_str());
  }
}

TEST_F(WindowsSave, ReplacesAnExistingFileWhole) {
  const std::wstring path = PathOf(L"\u0434\u0430\u043d\u043d\u044b\u0435.txt");
  Write(path, std::string(100000, 'x'));  // longer than the new content
  CString reason;
  ASSERT_TRUE(Save(path, &reason));
  EXPECT_EQ(Contents(path), kFlickBytes);
  EXPECT_EQ(Names().size(), 1u);
}

// A device cannot be replaced by a file: a full one (Wine shows the host's
// /dev/full as Z:\dev\full) is written in place, the failure is reported,
// and the device stays a device with no temporary file beside it.
TEST_F(WindowsSave, FullDeviceIsWrittenInPlaceAndReported) {
  const std::wstring device = L"Z:\\dev\\full";
  auto typeOf = [&device]() -> DWORD {
    HANDLE h = ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FILE_TYPE_UNKNOWN;
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    return type;
  };
  if (typeOf() != FILE_TYPE_CHAR) GTEST_SKIP() << "no full device here";

  CString reason;
  EXPECT_FALSE(Save(device, &reason));
  EXPECT_EQ(reason, SystemText(ERROR_DISK_FULL)) << "the device itself was written, and the system says why";
  EXPECT_EQ(typeOf(), static_cast<DWORD>(FILE_TYPE_CHAR));
  WIN32_FIND_DATAW found{};
  HANDLE find = ::FindFirstFileW(L"Z:\\dev\\drv*.tmp", &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "temporary file left in the device folder";
  if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
}

// What makes each save fail, set up on an existing file with old content.
enum class Obstacle { kReadOnly, kHeldOpenByAnotherProgram, kFolder };

class FailedSave : public WindowsSave, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(FailedSave, LeavesTheOldFileAndSaysWhy) {
  const std::wstring name = L"\u0441\u0442\u0430\u0440\u044b\u0439.txt";
  const std::wstring path = PathOf(name);
  const std::string old = "old\tcontent\r\nkept\r\n";
  HANDLE holder = INVALID_HANDLE_VALUE;
  switch (GetParam()) {
    case Obstacle::kReadOnly:
      Write(path, old);
      ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
      break;
    case Obstacle::kHeldOpenByAnotherProgram:
      Write(path, old);
      holder = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
      break;
    case Obstacle::kFolder:
      ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr));
      break;
  }

  CString reason;
  EXPECT_FALSE(Save(path, &reason));
  EXPECT_FALSE(reason.empty()) << "a failed save says why";
  if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);

  EXPECT_EQ(Names(), std::vector<std::wstring>{name}) << "no temporary file left behind";
  if (GetParam() != Obstacle::kFolder) {
    EXPECT_EQ(Contents(path), old);
  }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, FailedSave,
                         ::testing::Values(Obstacle::kReadOnly, Obstacle::kHeldOpenByAnotherProgram,
                                           Obstacle::kFolder),
                         [](const ::testing::TestParamInfo<Obstacle>& info) {
                           switch (info.param) {
                             case Obstacle::kReadOnly:
                               return "ReadOnly";
                             case Obstacle::kHeldOpenByAnotherProgram:
                               return "HeldOpen";
                             case Obstacle::kFolder:
                               return "Folder";
                           }
                           return "Unknown";
                         });

// What the old file had besides its bytes, and a holder that shares
// reading and writing, as a plain write would accept it: the save succeeds
// and keeps it all.
enum class Keeps { kHardLink, kHolderSharingWrite, kAccessList, kHiddenAttribute };

struct FileState {
  DWORD links = 0, attributes = 0;
  ULONGLONG id = 0;
  std::string security;
};

FileState StateOf(const std::wstring& path) {
  FileState state;
  HANDLE h = ::CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return state;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(h, &info)) {
    state.links = info.nNumberOfLinks;
    state.attributes = info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);
    state.id = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  DWORD need = 0;
  ::GetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, nullptr, 0, &need);
  std::vector<char> sd(need);
  if (need > 0 && ::GetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, sd.data(), need, &need)) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (::GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted) && present && dacl != nullptr) {
      state.security.assign(reinterpret_cast<const char*>(dacl), dacl->AclSize);
    }
  }
  ::CloseHandle(h);
  return state;
}

class KeptSave : public WindowsSave, public ::testing::WithParamInterface<Keeps> {};

TEST_P(KeptSave, SucceedsAndKeepsWhatTheFileHad) {
  const std::wstring name = L"\u0434\u0430\u043d\u043d\u044b\u0435.txt";
  const std::wstring path = PathOf(name);
  const std::string old(5000, 'o');
  Write(path, old);
  std::vector<std::wstring> names = {name};
  HANDLE holder = INVALID_HANDLE_VALUE;
  bool inPlace = false;
  switch (GetParam()) {
    case Keeps::kHardLink:
      if (!::CreateHardLinkW(PathOf(L"other.txt").c_str(), path.c_str(), nullptr)) {
        GTEST_SKIP() << "no hard links here";
      }
      names.push_back(L"other.txt");
      inPlace = true;
      break;
    case Keeps::kHolderSharingWrite:
      holder = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
      inPlace = true;
      break;
    case Keeps::kAccessList: {
      // Nothing for everyone else: an access list the folder would not give
      // a new file (under Wine, a file the others may not read).
      PACL current = nullptr;
      PSECURITY_DESCRIPTOR sd = nullptr;
      ASSERT_EQ(::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, &current, nullptr, &sd),
                static_cast<DWORD>(ERROR_SUCCESS));
      SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
      PSID everyoneSid = nullptr;
      ASSERT_TRUE(::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyoneSid));
      EXPLICIT_ACCESSW everyone{};
      everyone.grfAccessMode = REVOKE_ACCESS;
      everyone.grfInheritance = NO_INHERITANCE;
      ::BuildTrusteeWithSidW(&everyone.Trustee, everyoneSid);
      PACL acl = nullptr;
      const DWORD built = ::SetEntriesInAclW(1, &everyone, current, &acl);
      ::FreeSid(everyoneSid);
      ::LocalFree(sd);
      ASSERT_EQ(built, static_cast<DWORD>(ERROR_SUCCESS));
      const DWORD set = ::SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                nullptr, nullptr, acl, nullptr);
      ::LocalFree(acl);
      ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
      Write(PathOf(L"fresh.txt"), "");
      const bool differs = StateOf(path).security != StateOf(PathOf(L"fresh.txt")).security;
      ::DeleteFileW(PathOf(L"fresh.txt").c_str());
      // Wine keeps no access list of its own: it shows one made from the
      // file's mode, the same for this file as for a new one.
      if (!differs) GTEST_SKIP() << "this system gives every file the same access list";
      break;
    }
    case Keeps::kHiddenAttribute:
      ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
      break;
  }
  std::sort(names.begin(), names.end());
  const FileState before = StateOf(path);

  CString reason;
  const bool saved = Save(path, &reason);
  if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);
  ASSERT_TRUE(saved) << std::string(reason.begin(), reason.end());

  for (const std::wstring& n : names) EXPECT_EQ(Contents(PathOf(n)), kFlickBytes);
  std::vector<std::wstring> listing = Names();
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(listing, names) << "nothing left beside the file";
  const FileState after = StateOf(path);
  EXPECT_EQ(after.links, before.links);
  EXPECT_EQ(after.attributes, before.attributes);
  EXPECT_TRUE(after.security == before.security) << "the access list";
  if (inPlace) {
    EXPECT_EQ(after.id, before.id) << "the same file, written in place";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, KeptSave,
                         ::testing::Values(Keeps::kHardLink, Keeps::kHolderSharingWrite, Keeps::kAccessList,
                                           Keeps::kHiddenAttribute),
                         [](const ::testing::TestParamInfo<Keeps>& info) {
                           switch (info.param) {
                             case Keeps::kHardLink:
                               return "HardLink";
                             case Keeps::kHolderSharingWrite:
                               return "HolderSharingWrite";
                             case Keeps::kAccessList:
                               return "AccessList";
                             case Keeps::kHiddenAttribute:
                               return "HiddenAttribute";
                           }
                           return "Unknown";
                         });

// On a small disk (a 64 KiB folder given by the test's runner): a save that
// needs no more room than the old file had succeeds in place, one that
// needs more fails before a byte of the old content changes, and a new file
// that does not fit is not left half-written. The reason is the system's.
struct SmallDiskCase {
  const char* name;
  std::size_t oldSize;  // 0: no file yet
  std::size_t newSize;
  bool saved;
};

void PrintTo(const SmallDiskCase& c, std::ostream* os) { *os << c.name; }

class SmallDisk : public ::testing::TestWithParam<SmallDiskCase> {
 protected:
  void SetUp() override {
    wchar_t disk[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"DRAVIN_SMALL_DISK", disk, MAX_PATH) == 0) {
      GTEST_SKIP() << "no small disk given (tests/win32/small_disk.sh gives one)";
    }
    disk_ = disk;
    RecordFlick();
  }
  std::wstring disk_;
};

TEST_P(SmallDisk, KeepsTheOldFileOrSavesInPlace) {
  const SmallDiskCase& c = GetParam();
  const std::wstring path = disk_ + L"\\flick.txt";
  const std::string old(c.oldSize, 'o');
  std::string fresh(c.newSize, 'n');
  for (std::size_t i = 0; i < fresh.size(); i += 97) fresh[i] = static_cast<char>('a' + i % 26);
  if (c.oldSize > 0) WindowsSave::Write(path, old);

  CString reason;
  bool saved = false;
  {
    CSafeFileWriter writer;
    saved = writer.Open(path, &reason) &&
            std::fwrite(fresh.data(), 1, fresh.size(), writer.Stream()) == fresh.size() &&
            writer.Commit(&reason);
  }
  if (c.saved) {
    EXPECT_TRUE(saved) << std::string(reason.begin(), reason.end());
    EXPECT_TRUE(WindowsSave::Contents(path) == fresh);
  } else {
    EXPECT_FALSE(saved);
    EXPECT_EQ(reason, SystemText(ERROR_DISK_FULL));
    if (c.oldSize > 0) {
      EXPECT_TRUE(WindowsSave::Contents(path) == old) << "the old bytes, untouched";
    }
  }
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = ::FindFirstFileW((disk_ + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  const bool fileThere = c.oldSize > 0 || saved;
  EXPECT_EQ(names, fileThere ? std::vector<std::wstring>{L"flick.txt"} : std::vector<std::wstring>{})
      << "nothing left beside the file";
  ::DeleteFileW(path.c_str());
}

// Files the runner prepared in the folder beside the disk, whose modes and links only the
// host can check afterwards: each is saved and reads back the new bytes.
TEST_F(SmallDisk, PreparedFilesAreSaved) {
  for (const wchar_t* name : {L"private.txt", L"group.txt", L"link.txt", L"dangling.txt"}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(std::wstring(name).size()) << " letters");
    const std::wstring path = disk_ + L"\\..\\kept\\" + name;
    CString reason;
    ASSERT_TRUE(WindowsSave::Save(path, &reason)) << std::string(reason.begin(), reason.end());
    EXPECT_EQ(WindowsSave::Contents(path), kFlickBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SmallDisk,
                         ::testing::Values(SmallDiskCase{"NoRoomForASecondCopy", 40000, 36000, true},
                                           SmallDiskCase{"LongerThanTheRoomLeft", 20000, 100000, false},
                                           SmallDiskCase{"NewFileTooLarge", 0, 100000, false}),
                         [](const ::testing::TestParamInfo<SmallDiskCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
