#include "host/files/file_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/record/datagrams.h"
#include "testing/as_nobody.h"
#include "testing/device_nodes.h"
#include "testing/failure_of.h"
#include "testing/fakes.h"
#include "testing/temp_dir.h"
#include "testing/tiny_file_system.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

TEST(NamesDevice, TheDevicesOfTheOldSystemFollowedByAColon) {
  for (const char* name : {"KYBD:", "SCRN:", "CONS:", "COM1:", "COM2:", "COM3:", "COM9:", "LPT1:",
                           "LPT2:", "LPT3:", "PIPE:", "com4:", "Lpt1:", "COM1:9600,N,8,1"}) {
    EXPECT_TRUE(NamesDevice(name)) << name;
  }
  for (const char* name :
       {"KYBD", "PIPE", "SCRN.TXT", "CONS.LOG", "COM0:", "COM10:", "COM:", "C:", "XCOM1:", ""}) {
    EXPECT_FALSE(NamesDevice(name)) << name;
  }
}

// DOS took its own device names in the last part of any path, in any case, with a colon or an
// extension after them; names that merely start or end like one are files.
TEST(NamesDevice, TheDevicesOfDosAsTheLastPartOfAName) {
  struct Case {
    const char* name;
    bool device;
  };
  const std::vector<Case> cases = {
      {"CON", true},
      {"PRN", true},
      {"AUX", true},
      {"NUL", true},
      {"COM1", true},
      {"COM9", true},
      {"LPT1", true},
      {"LPT9", true},
      {"nul", true},
      {"Aux", true},
      {"lPt4", true},
      {"PRN:", true},
      {"LPT9:", true},
      {"PRN.LOG", true},
      {"com2.txt", true},
      {"NUL.", true},
      {"CON.TXT:", true},
      {"C:\\PCB\\NUL", false},
      {"PCB\\NUL", true},
      {"\\PCB\\COM1", true},
      {"/var/bbs/aux.dat", true},
      {"work/LOGS\\lpt2:", true},
      {"C:NUL", false},
      {"COM0", false},
      {"COM10", false},
      {"LPT0", false},
      {"LPT10.TXT", false},
      {"NULL", false},
      {"CONS", false},
      {"XNUL", false},
      {"NUL1", false},
      {"COM", false},
      {"COMA", false},
      {"NONE", false},
      {"PORT1", false},
      {"PORT1F", false},
      {"NUL\\HANDOFF.TXT", false},
      {"COM1/X", false},
      {".NUL", false},
      {"NUL:X", false},
      {"PRN :", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesDevice(c.name), c.device) << c.name;
}

void WriteFile(const char* path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& entry :
       fs::recursive_directory_iterator(".", fs::directory_options::skip_permission_denied)) {
    names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the dry open said, and then what the open did, as one text each: the failure number, or
// how the file was found and the inode of what it leads to.
struct Outcome {
  std::string look, open;
  bool untouched = false;  // the look-up left the directory as it was
};

std::string KindText(RecordFileLook::Kind kind) {
  switch (kind) {
    case RecordFileLook::Kind::kExists: return "exists";
    case RecordFileLook::Kind::kWillBeCreated: return "will be created";
    case RecordFileLook::Kind::kDevice: return "a device";
  }
  return "";
}

// The open taken dry: as far as the creation, and what it found.
RecordFileLook DryOpen(const std::string& name) {
  RecordFileLook look;
  OpenOrCreateForRecords(name, At::current(), &look);
  return look;
}

Outcome LookThenOpen(const std::string& name) {
  Outcome outcome;
  const std::vector<std::string> before = Names();
  std::string looked_path;
  try {
    const RecordFileLook look = DryOpen(name);
    outcome.look = KindText(look.kind);
    looked_path = look.path;
  } catch (const Failure& failure) {
    outcome.look = std::to_string(failure.number());
  }
  outcome.untouched = Names() == before;
  try {
    const UniqueFd fd = OpenOrCreateForRecords(name);
    if (!fd.valid()) {
      outcome.open = Names() == before ? "a device" : "nothing open, but something made";
      return outcome;
    }
    outcome.open = Names() == before ? "exists" : "will be created";
    struct stat opened {
    }, looked{};
    if (::fstat(fd.get(), &opened) != 0 || ::stat(looked_path.c_str(), &looked) != 0 ||
        opened.st_ino != looked.st_ino) {
      outcome.open += " elsewhere than " + looked_path;
    }
  } catch (const Failure& failure) {
    outcome.open = std::to_string(failure.number());
  }
  return outcome;
}

void MakeSocket(const char* name) {
  const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const std::optional<LocalAddress> address = LocalAddressOf(name);
  ASSERT_TRUE(address.has_value()) << name;
  ASSERT_EQ(::bind(fd.get(), address->get(), address->length), 0) << name;
}

// The dry open foretells the open: the same failure, or the same file, existing or to be
// created; and it creates nothing itself.
TEST(DryRecordOpen, FindsWhatTheOpenWouldFind) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::string name;  // "@": under the scratch directory, written as an absolute path
    std::string expected;
  };
  const auto write = [](const char* path) { WriteFile(path, "x\r\n"); };
  const std::vector<Case> cases = {
      {"existing", [&] { write("HANDOFF.TXT"); }, "HANDOFF.TXT", "exists"},
      {"missing", [] {}, "HANDOFF.TXT", "will be created"},
      {"in another case", [&] { write("handoff.txt"); }, "HANDOFF.TXT", "exists"},
      {"in a directory of another case", [] { fs::create_directory("work"); }, "WORK\\NEW.TXT",
       "will be created"},
      {"absolute", [] {}, "@ABS.TXT", "will be created"},
      {"read-only", [&] { write("RO.TXT"), fs::permissions("RO.TXT", fs::perms::owner_read); },
       "RO.TXT", "exists"},
      {"a FIFO", [] { ::mkfifo("FIFO", 0644); }, "FIFO", "exists"},
      {"the null device", [] {}, "/dev/null", "a device"},
      {"a missing directory", [] {}, "NONE/H.TXT", "76"},
      {"a file on the path", [&] { write("F"); }, "F/H.TXT", "76"},
      {"a directory", [] { fs::create_directory("D"); }, "D", "75"},
      {"a wildcard", [] {}, "H*.TXT", "64"},
      {"a drive", [] {}, "C:\\H.TXT", "68"},
      {"too long", [] {}, std::string(300, 'n'), "64"},
      {"a link to nowhere", [] { fs::create_symlink("NOWHERE", "L"); }, "L", "75"},
      {"a loop of links", [] { fs::create_symlink("L2", "L1"), fs::create_symlink("L1", "L2"); },
       "L1", "64"},
      {"a socket", [] { MakeSocket("S"); }, "S", "68"},
      {"a name that ends in a separator", [] {}, "NEWDIR\\", "75"},
      {"a name that ends in a slash", [] {}, "NEWDIR/", "75"},
      {"a directory's name with a separator after it", [] { fs::create_directory("D"); }, "D\\",
       "75"},
      {"a file's name with a separator after it", [&] { write("F"); }, "F\\", "76"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::TempDir scratch;
    const test_support::CurrentDirectory in_scratch{scratch.Path()};
    c.setup();
    const std::string name = c.name.starts_with('@') ? scratch.PathOf(c.name.substr(1)) : c.name;
    const Outcome outcome = LookThenOpen(name);
    EXPECT_TRUE(outcome.untouched);
    EXPECT_EQ(outcome.look, c.expected);
    EXPECT_EQ(outcome.open, outcome.look);
  }
}

// Some set-ups write the modem's port as its path. A name that leads to a character or a block
// device, through links or in another case, is looked at and never opened (opening a serial line
// raises its modem lines), dry or not; every other kind of file keeps its rules. The watch sees
// an open of the device itself, whatever name it comes through.
TEST(RecordOpen, ANameThatLeadsToADeviceOpensNothing) {
  const test_support::UnopenedTerminal line;
  struct Case {
    const char* what;
    std::function<bool()> setup;  // false: cannot be made here
    std::string name;             // "@": the terminal's path
    std::string path;             // what the dry open names; "@" again the terminal's path
    std::string watched;          // the node whose opens count
  };
  const auto link = [](const std::string& target, const char* name) {
    return [=] { return ::symlink(target.c_str(), name) == 0; };
  };
  const auto node = [](mode_t kind, unsigned major, unsigned minor) {
    return [=] { return test_support::MakeDeviceNode("NODE", kind, major, minor); };
  };
  std::string upper = line.Path();
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const std::vector<Case> cases = {
      {"a terminal by its path", [] { return true; }, "@", "@", "@"},
      {"a link to it", link(line.Path(), "TTY"), "TTY", "TTY", "@"},
      {"a link in another case", link(line.Path(), "tty"), "TTY", "tty", "@"},
      {"a link to a link to it", [&] { return link(line.Path(), "L1")() && link("L1", "L2")(); },
       "L2", "L2", "@"},
      {"its path in another case", [] { return true; }, upper, "@", "@"},
      {"a written backslash", link(line.Path(), "TTY"), ".\\TTY", "./TTY", "@"},
      {"a character node", node(S_IFCHR, 1, 3), "NODE", "NODE", "NODE"},
      {"a block node", node(S_IFBLK, 7, 0), "NODE", "NODE", "NODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::TempDir scratch;
    const test_support::CurrentDirectory in_scratch{scratch.Path()};
    if (!c.setup()) {
      EXPECT_NE(::geteuid(), 0u) << "root may make it";
      continue;
    }
    const auto here = [&](const std::string& name) { return name == "@" ? line.Path() : name; };
    const test_support::OpenWatch watch(here(c.watched));
    EXPECT_EQ(DryOpen(here(c.name)).path, here(c.path));
    const Outcome outcome = LookThenOpen(here(c.name));
    EXPECT_EQ(outcome.look, "a device");
    EXPECT_EQ(outcome.open, "a device");
    EXPECT_TRUE(outcome.untouched);
    EXPECT_FALSE(watch.Opened());
    // The watch sees an open (where the file system lets the node be opened at all).
    const UniqueFd opened(
        ::open(here(c.watched).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.valid()) {
      EXPECT_TRUE(watch.Opened());
    }
  }
}

// Each error of an exclusive create, as the failure it gives.
TEST(CreateFailure, EveryErrorOfTheCreate) {
  struct Case {
    int error;
    int number;
  };
  const std::vector<Case> cases = {
      {ENOENT, 75}, {EDQUOT, 67},  {ENOSPC, 67}, {EACCES, 75},  {EPERM, 75},        {EISDIR, 75},
      {EROFS, 70},  {ETXTBSY, 70}, {EAGAIN, 70}, {ENOTDIR, 76}, {ENAMETOOLONG, 64}, {ELOOP, 64},
      {EIO, 57},    {ENXIO, 68},   {ENODEV, 68}, {ENOMEM, 7},   {EINVAL, 75},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(CreateFailure(c.error)), c.number) << std::strerror(c.error);
  }
}

// A directory removed while the program stands in it keeps its inode but takes no new name: the
// create fails as the open of a missing file under it does, and the dry open says so too.
TEST(DryRecordOpen, InADirectoryThatWasRemoved) {
  const test_support::TempDir scratch;
  fs::create_directory(scratch.PathOf("GONE"));
  const test_support::CurrentDirectory in_gone{scratch.PathOf("GONE")};
  ASSERT_EQ(::rmdir(scratch.PathOf("GONE").c_str()), 0) << std::strerror(errno);
  const Outcome outcome = LookThenOpen("HANDOFF.TXT");
  EXPECT_EQ(outcome.look, "75");
  EXPECT_EQ(outcome.open, "75");
}

// A FIFO that its user may write but not read, with nobody reading it: the write-only open fails
// (68), and that ends the tries, so no read-only open's refusal (75) stands for it. The dry open
// cannot know whether something will read it then, and says so.
TEST(DryRecordOpen, AFifoThatCanOnlyBeWrittenWithNoReader) {
  const test_support::TempDir scratch;
  const test_support::CurrentDirectory in_scratch{scratch.Path()};
  ASSERT_EQ(::mkfifo("FIFO", 0222), 0);
  ASSERT_EQ(::chmod("FIFO", 0222), 0);
  fs::permissions(scratch.Path(), fs::perms::others_exec | fs::perms::others_read,
                  fs::perm_options::add);
  const auto outcome = [] {
    std::string text;
    try {
      const RecordFileLook look = DryOpen("FIFO");
      text = look.unknown.empty() ? "known" : "unknown";
    } catch (const Failure& failure) {
      text = std::to_string(failure.number());
    }
    try {
      OpenOrCreateForRecords("FIFO");
      return text + "/opened";
    } catch (const Failure& failure) {
      return text + "/" + std::to_string(failure.number());
    }
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(outcome(), "unknown/68");
    return;
  }
  ASSERT_EQ(::chown("FIFO", test_support::kNobody, test_support::kNobody), 0);
  EXPECT_EXIT(test_support::ReportAsNobody(outcome), ::testing::ExitedWithCode(0), "^unknown/68$");
}

// Permission bits do not stop the superuser, so as root the cases run in a child that has given
// up root, as a board's programs run.
TEST(DryRecordOpen, FindsTheSameRefusalsAsTheOpen) {
  const test_support::TempDir scratch;
  const test_support::CurrentDirectory in_scratch{scratch.Path()};
  WriteFile("LOCKED.TXT", "x\r\n");
  fs::permissions("LOCKED.TXT", fs::perms::none);
  fs::create_directory("SHUT");
  fs::permissions("SHUT", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  fs::create_directory("CLOSED");
  fs::permissions("CLOSED", fs::perms::none);
  const auto outcomes = [] {
    std::string text;
    for (const char* name : {"LOCKED.TXT", "SHUT/NEW.TXT", "CLOSED/NEW.TXT"}) {
      const Outcome outcome = LookThenOpen(name);
      text += outcome.look + "/" + outcome.open + (outcome.untouched ? " " : "! ");
    }
    return text;
  };
  const std::string expected = "75/75 75/75 75/75 ";
  if (::geteuid() != 0) {
    EXPECT_EQ(outcomes(), expected);
    return;
  }
  fs::permissions(scratch.Path(), fs::perms::others_exec | fs::perms::others_read,
                  fs::perm_options::add);
  EXPECT_EXIT(test_support::ReportAsNobody(outcomes), ::testing::ExitedWithCode(0),
              "^" + expected + "$");
}

// On a read-only file system a missing file cannot be created (70), and an existing one opens
// read-only. Needs the right to mount (root in CI); skipped without it.
TEST(DryRecordOpen, OnAReadOnlyFileSystem) {
  const test_support::TempDir scratch;
  const test_support::CurrentDirectory in_scratch{scratch.Path()};
  const test_support::TinyFileSystem read_only("RO", "size=64k");
  if (!read_only.refusal().empty()) GTEST_SKIP() << read_only.refusal();
  WriteFile("RO/THERE.TXT", "x\r\n");
  WriteFile("RO/LOCKED.TXT", "x\r\n");
  ASSERT_EQ(::chmod("RO/LOCKED.TXT", 0600), 0);
  ASSERT_EQ(::chmod("RO", 0755), 0);
  fs::permissions(scratch.Path(), fs::perms::others_exec | fs::perms::others_read,
                  fs::perm_options::add);
  ASSERT_EQ(::mount(nullptr, "RO", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  const Outcome missing = LookThenOpen("RO/NEW.TXT");
  const Outcome there = LookThenOpen("RO/THERE.TXT");
  // For another user, a file of root's that only root may read or write: the read-only file
  // system refuses the writes before the permission bits refuse the read, and it is the
  // stronger reason.
  const auto locked = [] {
    const Outcome outcome = LookThenOpen("RO/LOCKED.TXT");
    return outcome.look + "/" + outcome.open;
  };
  if (::geteuid() == 0) {
    EXPECT_EXIT(test_support::ReportAsNobody(locked), ::testing::ExitedWithCode(0), "^70/70$");
  }
  EXPECT_EQ(missing.look, "70");
  EXPECT_EQ(missing.open, "70");
  EXPECT_EQ(there.look, "exists");
  EXPECT_EQ(there.open, "exists");
}

// With no inode left, a missing file cannot be created (67) and an existing one still opens.
TEST(DryRecordOpen, OnAFileSystemWithNoFreeInode) {
  const test_support::TempDir scratch;
  const test_support::CurrentDirectory in_scratch{scratch.Path()};
  const test_support::TinyFileSystem full("FULL", "size=64k,nr_inodes=2");
  if (!full.refusal().empty()) GTEST_SKIP() << full.refusal();
  WriteFile("FULL/THERE.TXT", "x\r\n");
  const Outcome missing = LookThenOpen("FULL/NEW.TXT");
  const Outcome there = LookThenOpen("FULL/THERE.TXT");
  EXPECT_EQ(missing.look, "67");
  EXPECT_EQ(missing.open, "67");
  EXPECT_TRUE(missing.untouched);
  EXPECT_EQ(there.look, "exists");
  EXPECT_EQ(there.open, "exists");
}

// A link in a directory that others can write is followed only when it belongs to the
// directory's owner or to the program's user, whatever fs.protected_symlinks says: anyone could
// have planted it there, pointing at a file of root's. The open for reading, the record-mode open
// and its dry form agree, and a refusal is told before it fails as a missing file. Making a link
// of another user's takes root; skipped without it.
std::string OpenedOrRefused(const std::string& name) {
  std::string told;
  const RefusedLinkWatch watch = [&](const RefusedLink& link) {
    told += " told " + link.link + " " + std::to_string(link.link_owner) + "/" +
            std::to_string(link.directory_owner);
  };
  const auto outcome = [&](const std::function<UniqueFd()>& open) {
    told.clear();
    try {
      const UniqueFd fd = open();
      std::array<char, 16> bytes{};
      const ssize_t got = fd.valid() ? ::read(fd.get(), bytes.data(), bytes.size()) : 0;
      return std::string(bytes.data(), static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    } catch (const Failure& failure) {
      return std::to_string(failure.number()) + told;
    }
  };
  RecordFileLook look;
  const std::string reading =
      outcome([&] { return OpenExistingForReading(name, At::current(), watch); });
  const std::string records =
      outcome([&] { return OpenOrCreateForRecords(name, At::current(), nullptr, watch); });
  // The dry open ends where it has found the file: that it did is all it says.
  std::string dry = outcome([&] {
    OpenOrCreateForRecords(name, At::current(), &look, watch);
    return UniqueFd();
  });
  if (dry.empty()) dry = "found";
  const bool agree = records == reading && dry == (reading.starts_with("53") ? reading : "found");
  return agree ? reading : "reading " + reading + ", records " + records + ", dry " + dry;
}

void Own(const std::string& path, uid_t owner) {
  ASSERT_EQ(::lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
}

TEST(PlantedLinks, AreFollowedOnlyWhereNobodyElseCouldHavePlantedThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  constexpr uid_t kRoot = 0, kNobody = test_support::kNobody;
  struct Case {
    const char* what;
    mode_t mode;  // of the directory OPEN, which holds the link L to the file SECRET
    uid_t owner;  // of OPEN
    uid_t link_owner;
    const char* name;
    std::string expected;
  };
  const std::string refused = "53 told OPEN/L 65534/0";
  const std::vector<Case> cases = {
      {"sticky, others can write, another's link", 01777, kRoot, kNobody, "OPEN/L", refused},
      {"the program's own link", 01777, kRoot, kRoot, "OPEN/L", "secret\r\n"},
      {"the directory owner's link", 01777, kNobody, kNobody, "OPEN/L", "secret\r\n"},
      {"a directory only its owner can write", 0755, kRoot, kNobody, "OPEN/L", "secret\r\n"},
      {"a directory its group can write", 01775, kRoot, kNobody, "OPEN/L", "secret\r\n"},
      {"others can write, not sticky", 0777, kRoot, kNobody, "OPEN/L", refused},
      {"found apart from case", 01777, kRoot, kNobody, "open/l", refused},
      {"a link on the way", 01777, kRoot, kNobody, "OPEN/D/SECRET", "53 told OPEN/D 65534/0"},
      {"a link another leads to", 01777, kRoot, kNobody, "OPEN/K",
       "53 told OPEN/../OPEN/L 65534/0"},
      // The record-mode open only looks at a device, and judges the link to it all the same.
      {"another's link to a device", 01777, kRoot, kNobody, "OPEN/N", "53 told OPEN/N 65534/0"},
      {"the program's own link to a device", 01777, kRoot, kRoot, "OPEN/N", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::TempDir scratch;
    const test_support::CurrentDirectory in_scratch{scratch.Path()};
    scratch.WriteFile("SECRET", "secret\r\n", 0600);
    scratch.MakeDir("OPEN");
    ASSERT_EQ(::chown("OPEN", c.owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod("OPEN", c.mode), 0);
    fs::create_symlink("../SECRET", "OPEN/L");
    fs::create_directory_symlink("..", "OPEN/D");
    fs::create_symlink("../OPEN/L", "OPEN/K");
    fs::create_symlink("/dev/null", "OPEN/N");
    Own("OPEN/L", c.link_owner);
    Own("OPEN/N", c.link_owner);
    Own("OPEN/D", c.link_owner);
    Own("OPEN/K", c.owner);  // followed: it belongs to the directory's owner
    EXPECT_EQ(OpenedOrRefused(c.name), c.expected);
  }
}

// The program's own user may follow its own links, wherever they are; a third user's it may not.
TEST(PlantedLinks, TheProgramsOwnUserFollowsItsOwnLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  const test_support::TempDir scratch;
  const test_support::CurrentDirectory in_scratch{scratch.Path()};
  ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
  scratch.WriteFile("FILE", "theirs\r\n", 0644);
  scratch.MakeDir("OPEN", 01777);
  ASSERT_EQ(::chmod("OPEN", 01777), 0);
  fs::create_symlink("../FILE", "OPEN/MINE");
  fs::create_symlink("../FILE", "OPEN/THIRD");
  Own("OPEN/MINE", test_support::kNobody);
  Own("OPEN/THIRD", 12345);
  EXPECT_EXIT(test_support::ReportAsNobody([] {
                return OpenedOrRefused("OPEN/MINE") + "|" + OpenedOrRefused("OPEN/THIRD");
              }),
              ::testing::ExitedWithCode(0), "^theirs\r\n\\|53 told OPEN/THIRD 12345/0$");
}

}  // namespace
}  // namespace tarvelin
