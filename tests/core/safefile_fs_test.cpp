// CSafeFileWriter on real filesystems, as a user would meet them: small
// tmpfs mounts (a full disk, no free inode, a bind-mounted file) in a mount
// namespace of this process's own, and saves made by an unprivileged user.
// Each case states whether the save succeeds, whether the file is replaced
// whole (a new inode) or written in place (the same one), and every case
// checks that the old file keeps its links, owner, group, mode, access list
// and extended attributes, that a failure leaves the old bytes, and that
// nothing is left beside the file.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "platform/safefile.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kStaff = 50;

// Bytes that differ at every offset, so that a mix of old and new shows.
std::string Pattern(std::size_t size, char seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + static_cast<char>(i % 61));
  return s;
}

std::string Narrow(const CString& w) {
  std::string out;
  for (const wchar_t c : w) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The wide name the program would be given for a UTF-8 path.
CString Wide(const std::string& utf8) {
  CString out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    std::uint32_t v = extra > 0 ? c & (0x3Fu >> extra) : c;
    for (int k = 1; k <= extra; ++k) v = (v << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += static_cast<wchar_t>(v);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::map<std::string, std::string> AttributesOf(const std::string& path) {
  std::map<std::string, std::string> out;
  char names[4096];
  const ssize_t n = ::listxattr(path.c_str(), names, sizeof names);
  for (ssize_t i = 0; i < n;) {
    const std::string name(names + i);
    char value[4096];
    const ssize_t v = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
    out[name] = v >= 0 ? std::string(value, static_cast<std::size_t>(v)) : "<unreadable>";
    i += static_cast<ssize_t>(name.size()) + 1;
  }
  return out;
}

// An access list as the system stores it: a version, then entries of tag,
// permissions and id, ordered by tag and id.
std::string AccessList(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string bytes;
  auto put = [&bytes](std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return bytes;
}
constexpr std::uint32_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclMask = 0x10, kAclOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

// Who makes the save: root, or the unprivileged user with the given
// supplementary groups. Real and effective ids both become the user's, so
// that checks of either see the user; only the saved ids stay root's, for
// the test to become root again afterwards.
struct Saver {
  bool root;
  std::vector<gid_t> groups;
};
const Saver kRoot{true, {}};
const Saver kUser{false, {}};
const Saver kUserInStaff{false, {kStaff}};

class AsSaver {
 public:
  explicit AsSaver(const Saver& who) : switched_(!who.root) {
    if (!switched_) return;
    ok_ = ::setgroups(who.groups.size(), who.groups.data()) == 0 &&
          ::setresgid(kNogroup, kNogroup, 0) == 0 && ::setresuid(kNobody, kNobody, 0) == 0;
  }
  ~AsSaver() {
    if (!switched_) return;
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 || ::setgroups(0, nullptr) != 0) {
      std::abort();  // the rest of the run must not go on as another user
    }
  }
  bool ok() const { return ok_; }

 private:
  bool switched_;
  bool ok_ = true;
};

// The scene a case builds: a tmpfs at root, the file the user picks
// (target) and the paths whose state is compared before and after.
struct Scene {
  std::string root;
  std::string target;           // the path handed to the writer
  std::string file;             // the file whose content the save changes
  std::vector<std::string> alsoNames;  // further names of that file
  std::string skip;             // why the machine cannot show this case
};

struct Case {
  const char* name;
  const char* mountOptions;  // tmpfs options
  Saver saver;
  std::size_t oldSize;  // 0: no file yet
  std::size_t newSize;
  std::function<void(Scene&)> build;  // after the old file exists at file
  int error;                          // 0: the save succeeds
  enum Route { kReplaced, kInPlace, kCreated, kUntouched } route;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RealFilesystem : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    // Mounts made here vanish with the process and nobody else sees them.
    if (::geteuid() != 0) {
      why_ = "not root: cannot mount or switch users";
    } else if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_ = std::string("no mount namespace of our own: ") + std::strerror(errno);
    }
  }

  void SetUp() override {
    if (!why_.empty()) GTEST_SKIP() << why_;
    char pattern[] = "/tmp/dravin-fs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
    scene_.root = base_ + "/m";
    ASSERT_EQ(::mkdir(scene_.root.c_str(), 0755), 0);
    const std::string options = std::string("mode=0755,") + GetParam().mountOptions;
    if (::mount("tmpfs", scene_.root.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    mounted_.push_back(scene_.root);
  }
  void TearDown() override {
    for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!base_.empty()) fs::remove_all(base_, ignored);
  }

  static std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string why_;
  std::string base_;
  Scene scene_;
  std::vector<std::string> mounted_;
};
std::string RealFilesystem::why_;

void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The user's file in a folder whose name is Latin-1, not UTF-8, reached
// through a link with a plain name, as a dialog can name it.
void LinkIntoLatin1(Scene& s, std::size_t oldSize) {
  const std::string folder = s.root + "/lat\xE9n";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  Own(folder, kNobody, kNogroup, 0755);
  s.file = folder + "/flick.txt";
  WriteAll(s.file, Pattern(oldSize, 'a'));
  Own(s.file, kNobody, kNogroup, 0640);
  s.target = s.root + "/link.txt";
  ASSERT_EQ(::symlink("lat\xE9n/flick.txt", s.target.c_str()), 0);
}

TEST_P(RealFilesystem, SavesAsAPlainWriteWouldAndKeepsWhatTheFileHad) {
  const Case& c = GetParam();
  Scene& s = scene_;
  s.file = s.target = s.root + "/flick.txt";
  // By default the user's own 0640 file in the user's own folder.
  Own(s.root, kNobody, kNogroup, 0755);
  const std::string old = Pattern(c.oldSize, 'a');
  const std::string fresh = Pattern(c.newSize, 'A');
  if (c.oldSize > 0) {
    WriteAll(s.file, old);
    Own(s.file, kNobody, kNogroup, 0640);
  }
  if (c.build) c.build(s);
  if (HasFatalFailure()) return;
  if (!s.skip.empty()) GTEST_SKIP() << s.skip;

  const bool existed = ::access(s.file.c_str(), F_OK) == 0;
  struct stat before {};
  if (existed) {
    ASSERT_EQ(::stat(s.file.c_str(), &before), 0);
  }
  const auto attributes = existed ? AttributesOf(s.file) : std::map<std::string, std::string>{};
  const std::string folder = fs::path(s.file).parent_path().string();
  std::vector<std::string> listing = Listing(folder);
  const std::string oldBytes = existed ? ReadAll(s.file) : "";
  const bool viaLink = fs::is_symlink(fs::symlink_status(s.target));

  CString reason;
  bool saved = false;
  {
    AsSaver as(c.saver);
    ASSERT_TRUE(as.ok()) << "cannot become the unprivileged user";
    CSafeFileWriter writer;
    saved = writer.Open(Wide(s.target), &reason) &&
            std::fwrite(fresh.data(), 1, fresh.size(), writer.Stream()) == fresh.size() &&
            writer.Commit(&reason);
  }

  if (c.error == 0) {
    ASSERT_TRUE(saved) << Narrow(reason);
    EXPECT_TRUE(ReadAll(s.file) == fresh) << "the new bytes, whole";
    for (const std::string& other : s.alsoNames) EXPECT_TRUE(ReadAll(other) == fresh) << other;
  } else {
    ASSERT_FALSE(saved);
    EXPECT_EQ(reason, CSafeFileWriter::ReasonFor(c.error)) << Narrow(reason);
    if (existed) {
      EXPECT_TRUE(ReadAll(s.file) == oldBytes) << "the old bytes, untouched";
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(s.file))) << "no partial new file";
    }
  }
  EXPECT_EQ(fs::is_symlink(fs::symlink_status(s.target)), viaLink) << "a link stays a link";
  if (c.route == Case::kCreated && c.error == 0) listing.push_back(fs::path(s.file).filename().string());
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(Listing(folder), listing) << "nothing left beside the file";

  if (!existed) return;
  struct stat after {};
  ASSERT_EQ(::stat(s.file.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid) << "owner";
  EXPECT_EQ(after.st_gid, before.st_gid) << "group";
  EXPECT_EQ(after.st_mode, before.st_mode) << "mode";
  EXPECT_EQ(after.st_nlink, before.st_nlink) << "links";
  EXPECT_EQ(AttributesOf(s.file), attributes) << "access list and extended attributes";
  if (c.route == Case::kReplaced) {
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced whole, by rename";
  } else {
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place or untouched";
  }
}

const Case kCases[] = {
    // Refusals of a temporary file beside the target become saves.
    {"OwnFileInARootFolder", "size=1m", kUser, 5000, 4000,
     [](Scene& s) { Own(s.root, 0, 0, 0755); }, 0, Case::kInPlace},
    {"RootFileInAStickyFolder", "size=1m", kUser, 5000, 7000,
     [](Scene& s) {
       Own(s.root, 0, 0, 01777);
       Own(s.file, 0, 0, 0666);
     },
     0, Case::kInPlace},
    {"BindMountedFile", "size=1m", kRoot, 5000, 3000,
     [](Scene& s) {
       const std::string source = s.root + "/source/flick.txt";
       ASSERT_EQ(::mkdir((s.root + "/source").c_str(), 0755), 0);
       ASSERT_EQ(::rename(s.file.c_str(), source.c_str()), 0);
       WriteAll(s.file, "");
       ASSERT_EQ(::mount(source.c_str(), s.file.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
     },
     0, Case::kInPlace},
    {"NoRoomForASecondCopy", "size=90k", kUser, 78697, 74601, nullptr, 0, Case::kInPlace},
    {"NoFreeInode", "size=1m,nr_inodes=2", kUser, 5000, 6000, nullptr, 0, Case::kInPlace},
    {"NameOf249Bytes", "size=1m", kUser, 5000, 4000,
     [](Scene& s) {
       std::string name;
       for (int i = 0; i < 83; ++i) name += "\xE4\xB8\xAD";  // 83 CJK characters
       s.target = s.file = s.root + "/" + name;
       ASSERT_EQ(::rename((s.root + "/flick.txt").c_str(), s.file.c_str()), 0);
     },
     0, Case::kReplaced},
    // What the old file had besides its bytes.
    {"HardLink", "size=1m", kUser, 5000, 4000,
     [](Scene& s) {
       s.alsoNames.push_back(s.root + "/other-name.txt");
       ASSERT_EQ(::link(s.file.c_str(), s.alsoNames[0].c_str()), 0);
     },
     0, Case::kInPlace},
    {"GroupKeptByItsMember", "size=1m", kUserInStaff, 5000, 4000,
     [](Scene& s) { Own(s.file, kNobody, kStaff, 0640); }, 0, Case::kReplaced},
    {"GroupOfWhichTheOwnerIsNoMember", "size=1m", kUser, 5000, 4000,
     [](Scene& s) { Own(s.file, kNobody, kStaff, 0640); }, 0, Case::kInPlace},
    {"AnotherUsersFileSavedByRoot", "size=1m", kRoot, 5000, 4000, nullptr, 0, Case::kReplaced},
    {"ModeOfOwnerOnly", "size=1m", kUser, 5000, 4000,
     [](Scene& s) { Own(s.file, kNobody, kNogroup, 0600); }, 0, Case::kReplaced},
    {"NamedUserInTheAccessList", "size=1m", kUser, 5000, 4000,
     [](Scene& s) {
       const std::string acl = AccessList({{kAclUserObj, 6, kNoId},
                                           {kAclUser, 4, 1000},
                                           {kAclGroupObj, 4, kNoId},
                                           {kAclMask, 4, kNoId},
                                           {kAclOther, 0, kNoId}});
       if (::setxattr(s.file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
         s.skip = std::string("no access lists here: ") + std::strerror(errno);
       }
     },
     0, Case::kReplaced},
    {"UserAttribute", "size=1m", kUser, 5000, 4000,
     [](Scene& s) {
       if (::setxattr(s.file.c_str(), "user.origin", "wheel", 5, 0) != 0) {
         s.skip = std::string("no user attributes here: ") + std::strerror(errno);
       }
     },
     0, Case::kReplaced},
    // Links are followed, as a plain write follows them.
    {"DanglingLinkCreatesItsTarget", "size=1m", kUser, 0, 3000,
     [](Scene& s) {
       s.target = s.root + "/link.txt";
       ASSERT_EQ(::symlink("flick.txt", s.target.c_str()), 0);
       ASSERT_EQ(::lchown(s.target.c_str(), kNobody, kNogroup), 0);
     },
     0, Case::kCreated},
    {"LinkIntoAFolderNamedInLatin1", "size=1m", kUser, 0, 3000,
     [](Scene& s) { LinkIntoLatin1(s, 5000); },
     0, Case::kReplaced},
    // Real failures: the reason, the old bytes, nothing beside them.
    {"FullDiskThroughALinkIntoLatin1", "size=64k", kUser, 0, 100000,
     [](Scene& s) { LinkIntoLatin1(s, 20000); },
     ENOSPC, Case::kUntouched},
    {"FullDiskInPlace", "size=64k", kUser, 20000, 100000,
     [](Scene& s) { Own(s.root, 0, 0, 0755); }, ENOSPC, Case::kUntouched},
    {"NewFileOnAFullDisk", "size=64k", kUser, 0, 100000, nullptr, ENOSPC, Case::kCreated},
    {"ReadOnlyTarget", "size=1m", kUser, 5000, 4000,
     [](Scene& s) { Own(s.file, kNobody, kNogroup, 0444); }, EACCES, Case::kUntouched},
    {"ReadOnlyFolderNewFile", "size=1m", kUser, 0, 4000,
     [](Scene& s) { Own(s.root, 0, 0, 0755); }, EACCES, Case::kCreated},
};

INSTANTIATE_TEST_SUITE_P(Table, RealFilesystem, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A save into a pipe whose reader goes away: a message, never the signal
// that would end the program.
TEST(SafeFilePipe, ReaderGoneIsAReasonNotASignal) {
  char pattern[] = "/tmp/dravin-fifo-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string fifo = std::string(pattern) + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    ::_exit(fd >= 0 && ::close(fd) == 0 ? 0 : 1);  // opens, then goes away
  }
  CString reason;
  bool saved;
  {
    CSafeFileWriter writer;
    const std::string content(1 << 20, '7');  // more than the pipe holds
    saved = writer.Open(Wide(fifo), &reason) &&
            std::fwrite(content.data(), 1, content.size(), writer.Stream()) == content.size() &&
            writer.Commit(&reason);
  }
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(saved);
  EXPECT_EQ(reason, CSafeFileWriter::ReasonFor(EPIPE));
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no signal left waiting";
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

// A save killed while the new content is being written leaves the old file
// and nothing beside it: the content goes to a file without a name, which
// the system removes with the process.
TEST(SafeFileKill, DuringTheWriteLeavesNothing) {
  char pattern[] = "/tmp/dravin-kill-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string target = folder + "/flick.txt";
  WriteAll(target, "the previous flick\r\n");
  const pid_t saver = ::fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    const std::string content(std::size_t{64} << 20, '7');  // long enough to be caught writing
    CSafeFileWriter writer;
    CString reason;
    const bool saved = writer.Open(Wide(target), &reason) &&
                       std::fwrite(content.data(), 1, content.size(), writer.Stream()) == content.size() &&
                       writer.Commit(&reason);
    ::_exit(saved ? 0 : 1);
  }
  // Killed as soon as it holds a file of the folder besides the target.
  bool caught = false;
  const std::string fds = "/proc/" + std::to_string(saver) + "/fd";
  for (int poll = 0; poll < 200000 && !caught; ++poll) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(fds, error)) {
      const std::string to = fs::read_symlink(fd.path(), error).string();
      if (to.rfind(folder + "/", 0) == 0 && to != target) {
        caught = ::kill(saver, SIGKILL) == 0;
        break;
      }
    }
    if (error && error != std::errc::permission_denied) break;  // the saver has ended
  }
  int status = 0;
  ASSERT_EQ(::waitpid(saver, &status, 0), saver);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  const std::string now = ReadAll(target);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!caught) GTEST_SKIP() << "the save ended before it could be caught writing";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(now, "the previous flick\r\n");
  EXPECT_EQ(names, std::vector<std::string>{"flick.txt"}) << "nothing left beside the file";
}

}  // namespace
