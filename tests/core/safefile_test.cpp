// CSafeFileWriter: a save replaces the whole file or, when it fails, leaves
// it exactly as it was, with no temporary file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "export/flickexport.h"
#include "flick/flick.h"
#include "file_bytes.h"
#include "platform/safefile.h"
#include "record_fixture.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class SafeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random number and the clock reading together make the folder name, so that two runs at the
    // same time are unlikely to pick the same one.
    std::random_device seed;
    dir_ = fs::temp_directory_path() /
           ("dravin-safefile-" + std::to_string(seed()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // create_directory answers false for a folder that already exists, so a name clash stops the
    // test here instead of mixing with foreign files. A fatal failure in SetUp keeps the test body
    // from running.
    ASSERT_TRUE(fs::create_directory(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, so a failed cleanup
    // does not turn into a test failure.
    fs::remove_all(dir_, ignored);
  }

  CString PathOf(const char* name) const { return (dir_ / name).wstring(); }

  // Lists the direct entries of the test folder; a subfolder counts as one name and its contents
  // are not shown. The iterator gives no fixed order, hence the sort, which lets tests compare
  // with a literal list. A forgotten temporary file would appear as an extra name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Writes text through a writer and commits; true on success.
  static bool Save(const CString& path, const std::string& text, CString* reason) {
    // The writer lives on the stack, so each early return destroys it uncommitted.
    CSafeFileWriter writer;
    if (!writer.Open(path, reason)) return false;
    // Cleared so that a short write is explained by its own error and not by a value left from an
    // earlier call. Empty text passes the check below, since 0 bytes written equals size 0, and
    // goes on to the commit.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), writer.Stream()) != text.size()) {
      *reason = CSafeFileWriter::ReasonFor(errno);
      return false;  // the writer discards what it wrote
    }
    // A successful fwrite may have done no more than fill the stream's buffer, so a disk error can
    // still surface here.
    return writer.Commit(reason);
  }

  fs::path dir_;
};

// A save over what the folder held before: exactly the new bytes under
// exactly the chosen name, nothing beside it.
struct ReplaceCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters that GoogleTest accepts there.
  const char* label;
  const char* name;
  // When false, no file is created beforehand and old is ignored.
  bool existed;
  std::string old, saved;
};

class SafeFileReplaces : public SafeFile, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(SafeFileReplaces, WithExactlyTheNewBytes) {
  const ReplaceCase& c = GetParam();
  // Without this step the save has to create the file rather than replace one.
  if (c.existed) WriteAll(dir_ / c.name, c.old);
  CString reason;
  ASSERT_TRUE(Save(PathOf(c.name), c.saved, &reason)) << std::string(reason.begin(), reason.end());
  EXPECT_EQ(ReadAll(dir_ / c.name), c.saved);
  // Checked besides the content because a temporary file left next to a correct result would
  // otherwise go unnoticed.
  EXPECT_EQ(Names(), (std::vector<std::string>{c.name}));
}

// The first case puts 11 bytes over 10000; a writer that overwrote in place without truncating
// would leave 9989 old bytes behind them. The \r\n endings also show that no newline translation
// takes place. Empty content must still produce a file, whether or not one was there.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeFileReplaces,
    ::testing::Values(
        ReplaceCase{"ALongerFileEntirely", "flick.txt", true, std::string(10000, 'x'), "0\t120\t120\r\n"},
        ReplaceCase{"AShorterFile", "flick.txt", true, "0\t1\t1\r\n", std::string(70000, '7')},
        ReplaceCase{"NameWithoutExtension", "flick", false, "", "abc"},
        ReplaceCase{"EmptyContentOverAFile", "old", true, "old content", ""},
        ReplaceCase{"EmptyContentNewFile", "empty", false, "", ""}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.label); });

TEST_F(SafeFile, UncommittedWriterLeavesTheFileAlone) {
  WriteAll(dir_ / "keep.txt", "original");
  {
    // The inner block ends the writer's life before the checks, so they see what its destructor
    // leaves behind.
    CSafeFileWriter writer;
    CString reason;
    ASSERT_TRUE(writer.Open(PathOf("keep.txt"), &reason));
    std::fputs("half written", writer.Stream());
  }
  EXPECT_EQ(ReadAll(dir_ / "keep.txt"), "original");
  EXPECT_EQ(Names(), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(SafeFile, DirectoryTargetFailsWithAReason) {
  fs::create_directory(dir_ / "folder");
  WriteAll(dir_ / "folder" / "inside", "untouched");
  CSafeFileWriter writer;
  CString reason;
  // The folder and the file inside it must both survive the refused Open, and no temporary file
  // may appear beside them.
  EXPECT_FALSE(writer.Open(PathOf("folder"), &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_EQ(ReadAll(dir_ / "folder" / "inside"), "untouched");
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder"}));
  // A separate string, so that the text left by Open cannot satisfy the last check.
  CString commitReason;
  EXPECT_FALSE(writer.Commit(&commitReason)) << "nothing was opened";
  EXPECT_FALSE(commitReason.empty());
}

TEST_F(SafeFile, MissingFolderFailsWithAReason) {
  CSafeFileWriter writer;
  CString reason;
  EXPECT_FALSE(writer.Open((dir_ / "no such folder" / "flick.txt").wstring(), &reason));
  EXPECT_FALSE(reason.empty());
  // Neither the missing folder nor a stray file was created on the way to the failure.
  EXPECT_TRUE(Names().empty());
}

TEST_F(SafeFile, NonAsciiName) {
  // e acute, a CJK character and one outside the basic plane.
  const CString name = L"Flick-\u00e9\u4e2d\U0001F600.txt";
  // Built from wide strings throughout, since PathOf takes a narrow name. CString(1, c) is a
  // string of the one separator character.
  const CString path = dir_.wstring() + CString(1, static_cast<wchar_t>(fs::path::preferred_separator)) + name;
  CString reason;
  ASSERT_TRUE(Save(path, "0\t1\t1\r\n", &reason));
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(dir_)) entries.push_back(entry.path());
  // Fatal, because entries[0] is read below.
  ASSERT_EQ(entries.size(), 1u);
#ifdef _WIN32
  EXPECT_EQ(entries[0].filename().wstring(), name);
  std::FILE* f = _wfopen(path.c_str(), L"rb");
#else
  // The system sees the name in UTF-8.
  const std::string utf8 = "Flick-\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80.txt";
  EXPECT_EQ(entries[0].filename().string(), utf8);
  // Opening by the raw UTF-8 bytes checks the name on disk without relying on the conversions of
  // std::filesystem.
  std::FILE* f = std::fopen((dir_.string() + "/" + utf8).c_str(), "rb");
#endif
  ASSERT_NE(f, nullptr);
  // Larger than the 7 bytes expected, so surplus bytes would show in the comparison.
  char buffer[32] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buffer, n), "0\t1\t1\r\n");
}

#ifndef _WIN32

// Renaming a new file onto the link's own path would turn the link into a plain file. The test
// therefore checks that the link is still one, that it points where it did, and that the content
// changed at its target.
TEST_F(SafeFile, LinkIsKeptAndItsTargetReplaced) {
  fs::create_directory(dir_ / "real");
  WriteAll(dir_ / "real" / "data.txt", "old old old");
  fs::create_symlink(dir_ / "real" / "data.txt", dir_ / "link.txt");
  CString reason;
  ASSERT_TRUE(Save(PathOf("link.txt"), "new", &reason));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(fs::read_symlink(dir_ / "link.txt"), dir_ / "real" / "data.txt");
  EXPECT_EQ(ReadAll(dir_ / "real" / "data.txt"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "real"}));
  // Names looks at the top folder alone, so the folder of the link's target gets its own check for
  // leftovers.
  std::vector<std::string> inReal;
  for (const auto& e : fs::directory_iterator(dir_ / "real")) inReal.push_back(e.path().filename().string());
  EXPECT_EQ(inReal, (std::vector<std::string>{"data.txt"}));
}

TEST_F(SafeFile, ReplacedFileKeepsItsPermissions) {
  WriteAll(dir_ / "mode.txt", "old");
  // This is mode 0640. A newly created file takes its mode from the creation defaults, so the old
  // mode has to be carried over to the replacement.
  fs::permissions(dir_ / "mode.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  CString reason;
  ASSERT_TRUE(Save(PathOf("mode.txt"), "new", &reason));
  EXPECT_EQ(fs::status(dir_ / "mode.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The save flow of File, Save: open, write the samples, commit. On a full
// disk it must not report success.
TEST_F(SafeFile, SaveToAFullDiskFails) {
  // A Linux device that refuses each write with "no space left"; systems without it skip the test.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The text of one sample normally fits in the stream's buffer, so the error appears when it is
  // flushed; 20000 samples overflow the usual buffer and can fail during the writing itself.
  for (const int samples : {1, 20000}) {
    SCOPED_TRACE(samples);
    ClearRecord();
    for (int i = 0; i < samples; ++i) {
      g_times.push_back(i);
      g_deltas.push_back(120);
      // Running total of the deltas: 120, 240, 360 and so on.
      g_positions.push_back(120 * (i + 1));
    }
    CSafeFileWriter writer;
    CString reason;
    ASSERT_TRUE(writer.Open(L"/dev/full", &reason));
    const int error = FlickWriteSamples(writer.Stream());
    // Commit is tried only after a write without error. Either way a reason must result: from
    // Commit here, or from the error number below.
    const bool saved = error == 0 && writer.Commit(&reason);
    EXPECT_FALSE(saved);
    if (error != 0) reason = CSafeFileWriter::ReasonFor(error);
    EXPECT_FALSE(reason.empty());
  }
  // The record is global, so it is emptied for the tests that follow.
  ClearRecord();
}

// A write that fails half-way (here: at the file size limit), in the write
// itself or only when the stream is flushed on commit, leaves the old file
// as it was and no temporary file behind.
TEST_F(SafeFile, FailedWriteLeavesTheOldFileByteIdentical) {
  const std::string old = "the previous flick\r\n";
  // Both sizes exceed the limit of 1024 bytes. With a common buffer of 4096 bytes, 3000 bytes fail
  // only at the flush, while 100000 fail inside fwrite.
  for (const std::size_t size : {std::size_t{3000}, std::size_t{100000}}) {
    SCOPED_TRACE(size);
    WriteAll(dir_ / "flick.txt", old);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 1024;
    // Crossing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CString reason;
    const bool ok = Save(PathOf("flick.txt"), std::string(size, '7'), &reason);
    // Limit and handler are restored before the checks, because the limit holds for the whole
    // process, including output the test program writes to files.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(ReadAll(dir_ / "flick.txt"), old);
    EXPECT_EQ(Names(), (std::vector<std::string>{"flick.txt"}));
  }
}

#endif

}  // namespace
