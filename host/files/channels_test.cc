/*
 * Checks the file channels against real files: what an open finds or creates, what reads and
 * prints do, and which failure number comes back when they cannot go on. FailureNumberOf runs a
 * step and gives its number, 0 for none. The record-mode tests also look at the directory and the
 * files, since a printed line must stay in the channel's buffer, and descriptor counts show what
 * the channels hold open. Names that differ only in case stand side by side in places, so the
 * scratch directory has to lie on a file system that tells them apart.
 */
#include "host/files/channels.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/as_nobody.h"
#include "testing/failure_of.h"
#include "testing/fakes.h"
#include "testing/open_descriptors.h"
#include "testing/temp_dir.h"
#include "testing/tiny_file_system.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;
using test_support::FailureNumberOf;
using test_support::OpenDescriptors;

// Each test runs in a fresh directory of its own, which is also the current
// directory, so that names without a directory land there.
class TextFilesTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so files are closed while the scratch
  // directory is still there.
  void TearDown() override { channels_.CloseAll(); }

  // Binary mode lets CR LF reach the file byte for byte. The stream is a temporary, closed at the
  // end of the statement, so the bytes are in the file before the test's next step.
  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  static std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The order of these members matters: the directory must exist before in_scratch_ takes its
  // path, and destruction runs the other way, channels first and the directory last.
  test_support::TempDir scratch_;
  test_support::CurrentDirectory in_scratch_{scratch_.Path()};
  Channels channels_;
};

TEST_F(TextFilesTest, ReadsAFileItemByItem) {
  Write("TARVELIN.DAT", "12:30:00\r\nY\r\nSUNDAY\r\n");
  channels_.OpenForReading("TARVELIN.DAT", 2);
  EXPECT_EQ(channels_.ReadItem(2), "12:30:00");
  std::vector<std::string> rest;
  while (!channels_.AtEnd(2)) rest.push_back(channels_.ReadItem(2));
  EXPECT_EQ(rest, (std::vector<std::string>{"Y", "SUNDAY"}));
  // Reading on after the last item is a failure, not an empty item; AtEnd is how a caller finds
  // out beforehand.
  EXPECT_EQ(FailureNumberOf([&] { channels_.ReadItem(2); }), 62);
}

// A dry step says what its caller reads or prints there, as it begins and once done, so that a
// dry run's report names the caller's meaning and no guess from the item's number.
TEST_F(TextFilesTest, ADryStepCarriesWhatItsCallerReadsOrPrints) {
  Write("TARVELIN.DAT", "12:30:00\r\nY\r\n");
  std::vector<std::string> told;
  // The callback holds `told` by reference and stays in channels_ after the test body has ended.
  // That works because TearDown only closes channels, which tells no step.
  channels_.MakeDry(DryFiles{[&](const FileStep& step) {
                               told.push_back(std::to_string(step.number) +
                                              (step.done ? " done " : " ") +
                                              std::string(step.role));
                             },
                             -1,
                             {}});
  channels_.OpenForReading("TARVELIN.DAT", 2);
  channels_.ReadItem(2, "the target");
  // AtEnd tells the beginning of the item it looks ahead to, but neither counts it nor tells it
  // done. The ReadItem after it therefore begins with the same number, and "2 the colour flag"
  // comes twice.
  channels_.AtEnd(2, "the colour flag");
  channels_.ReadItem(2, "the colour flag");
  channels_.OpenRecordFile("COM1:", 1);
  channels_.PrintLine(1, "ATZ", "the text");
  // Opens are told as number 0 and without a role, so their texts end in a space. The numbers
  // start again at 1 on channel 1, as steps are counted for each channel.
  const std::vector<std::string> expected = {
      "0 ",
      "0 done ",
      "1 the target",
      "1 done the target",
      "2 the colour flag",
      "2 the colour flag",
      "2 done the colour flag",
      "0 ",
      "0 done ",
      "1 the text",
      "1 done the text",
  };
  EXPECT_EQ(told, expected);
}

TEST_F(TextFilesTest, ReopenedChannelReadsFromTheFirstItem) {
  Write("PCBOARD.DAT", "first\r\nsecond\r\n");
  channels_.OpenForReading("PCBOARD.DAT", 3);
  EXPECT_EQ(channels_.ReadItem(3), "first");
  // Without this close the second open would fail with 55. Closing also drops the reader with its
  // place in the file, so the new one starts at the top.
  channels_.CloseChannel(3);
  EXPECT_FALSE(channels_.IsOpen(3));
  channels_.OpenForReading("PCBOARD.DAT", 3);
  EXPECT_EQ(channels_.ReadItem(3), "first");
}

TEST_F(TextFilesTest, ReadsOneItemLargerThanManyBlocks) {
  // The longest an item may be, with its CR LF.
  const std::string huge(ItemReader::kLongestItemInput - 2, 'x');
  Write("BIG.DAT", huge + "\r\nnext\r\n");
  channels_.OpenForReading("BIG.DAT", 2);
  EXPECT_EQ(channels_.ReadItem(2), huge);
  // The short item after the huge one shows that reading stopped exactly behind the first CR LF,
  // with no byte lost or left over.
  EXPECT_EQ(channels_.ReadItem(2), "next");
  EXPECT_TRUE(channels_.AtEnd(2));
}

// A blocking open of a FIFO for reading waits until a writer comes, so the open must not block or
// this test would hang. With no writer, a read reports the end of the data at once.
TEST_F(TextFilesTest, FifoWithoutWriterOpensAndReadsAsEmpty) {
  ASSERT_EQ(::mkfifo("PIPE.DAT", 0600), 0);
  channels_.OpenForReading("PIPE.DAT", 2);
  EXPECT_TRUE(channels_.AtEnd(2));
  EXPECT_EQ(FailureNumberOf([&] { channels_.ReadItem(2); }), 62);
}

TEST_F(TextFilesTest, NamesMatchApartFromCase) {
  struct Case {
    std::string on_disk;
    std::string name;
  };
  // The rows vary the case of the file, of its directory and of both, with backslash and slash as
  // separators and with "." and ".." inside the path.
  const std::vector<Case> cases{
      {"tarvelin.dat", "TARVELIN.DAT"},       {"sub/File.txt", "sub\\File.txt"},
      {"Sub/file.TXT", "SUB\\FILE.txt"},      {"deep/Er/x.dat", "DEEP/er\\X.DAT"},
      {"dots/y.dat", "./DOTS/../dots/Y.DAT"}, {"zone.txt", "ZONE.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bare file name has an empty parent path; "." takes its place, which exists already, so
    // nothing is created for it.
    fs::create_directories(fs::path(c.on_disk).parent_path().empty()
                               ? fs::path(".")
                               : fs::path(c.on_disk).parent_path());
    Write(c.on_disk, "found\r\n");
    channels_.OpenForReading(c.name, 2);
    EXPECT_EQ(channels_.ReadItem(2), "found");
    channels_.CloseAll();
    // Only the file goes, the directories stay. When SUB\FILE.txt is opened, both sub and Sub are
    // there, and the file lies in Sub alone.
    fs::remove(c.on_disk);
  }
}

TEST_F(TextFilesTest, NameAsWrittenWinsOverOtherCases) {
  Write("a.dat", "lower\r\n");
  Write("A.DAT", "upper\r\n");
  Write("A.dat", "mixed\r\n");
  channels_.OpenForReading("A.DAT", 2);
  EXPECT_EQ(channels_.ReadItem(2), "upper");
  channels_.OpenRecordFile("a.DAT", 1);  // matches more than one: still opens
  // The name matches files on disk apart from case, so one of those is opened; creating a fourth
  // spelling beside them would be wrong.
  EXPECT_FALSE(fs::exists("a.DAT"));
}

// At every level of the path, not only the last: WORK sorts before work, yet work is taken.
TEST_F(TextFilesTest, DirectoryAsWrittenWinsOverOtherCases) {
  fs::create_directory("work");
  fs::create_directory("WORK");
  Write("work/handoff.txt", "lower\r\n");
  channels_.OpenForReading("work\\HANDOFF.TXT", 2);
  EXPECT_EQ(channels_.ReadItem(2), "lower");
  channels_.OpenRecordFile("work\\HANDOFF.TXT", 1);
  // Had record mode chosen the other directory, it would have found no hand-off file there and
  // created one, so an empty WORK shows that both opens take the same path.
  EXPECT_TRUE(fs::is_empty("WORK"));
}

// One name and channel given to both opens. The two numbers differ mainly where record mode
// creates a missing file or accepts a device that cannot be read.
struct OpenCase {
  std::string name;
  int channel;
  int reading;  // failure number of OpenForReading, 0 for none
  int record;   // failure number of OpenRecordFile, 0 for none
};

TEST_F(TextFilesTest, OpenFailures) {
  fs::create_directory("ADIR");
  Write("FILE.DAT", "x\r\n");
  fs::create_symlink("LOOP", "LOOP");
  fs::create_symlink("NOWHERE", "DANGLING");
  // Channel 9 stays open through the whole table, so the rows that use it meet a channel already
  // taken.
  channels_.OpenForReading("FILE.DAT", 9);
  // Some rows settle which check comes first: "*" on channel 9 gives 55, not 64, because the
  // channel is checked before the name, and NODIR\nul.txt is a device although its directory is
  // missing. DANGLING points to a missing file: reading finds nothing, and record mode fails with
  // 75 instead of creating the target.
  const std::vector<OpenCase> cases{
      {"", 1, 52, 52},
      {"", 0, 52, 52},
      {"FILE.DAT", 0, 52, 52},
      {"FILE.DAT", 256, 52, 52},
      {"FILE.DAT", -1, 52, 52},
      {"FILE.DAT", 9, 55, 55},
      {"*", 9, 55, 55},
      {"MISSING.DAT", 1, 53, 0},
      {"COM1", 1, 68, 0},
      {"NODIR\\nul.txt", 1, 68, 0},
      {"C:NUL", 1, 68, 68},
      {"NODIR\\X.DAT", 1, 76, 76},
      {"NODIR/deeper/X.DAT", 1, 76, 76},
      {"FILE.DAT/X", 1, 76, 76},
      {"ADIR", 1, 75, 75},
      {"adir\\", 1, 75, 75},
      {"C:X.DAT", 1, 68, 68},
      {"c:\\TARVELIN.DAT", 1, 68, 68},
      {"COM1:", 1, 68, 0},
      {"lpt3:X", 1, 68, 0},
      {"Pipe:", 1, 68, 0},
      {"*.DAT", 1, 64, 64},
      {"A?.DAT", 1, 64, 64},
      {std::string(300, 'N'), 1, 64, 64},
      {"LOOP", 1, 64, 64},
      {"DANGLING", 1, 53, 75},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE("\"" + c.name + "\" on " + std::to_string(c.channel));
    EXPECT_EQ(FailureNumberOf([&] { channels_.OpenForReading(c.name, c.channel); }), c.reading);
    // Should the first open succeed against expectation, the second would report 55 instead of its
    // own number. Channels such as 0 and 256 can be passed here, since closing what is not open
    // does nothing.
    if (c.channel != 9) channels_.CloseChannel(c.channel);
    EXPECT_EQ(FailureNumberOf([&] { channels_.OpenRecordFile(c.name, c.channel); }), c.record);
    if (c.channel != 9) {
      EXPECT_EQ(channels_.IsOpen(c.channel), c.record == 0);
      channels_.CloseChannel(c.channel);
    }
  }
}

// On a real board item 52 is the modem's port. A device opens nothing: no file appears, no
// descriptor is taken (not the serial port either), and the channel still holds its record.
TEST_F(TextFilesTest, DeviceNamesOpenNothingAndOtherNamesAFile) {
  struct Case {
    std::string name;
    bool device;
  };
  // The rows mark where device names end. COM and LPT take one digit from 1 to 9, in any case, and
  // an extension or text after the colon changes nothing; COM0:, COM10: and COMX: are ordinary
  // files.
  const std::vector<Case> cases{
      {"COM1:", true},    {"COM2:", true},      {"COM3:", true},     {"COM4:", true},
      {"COM5:", true},    {"COM6:", true},      {"COM7:", true},     {"COM8:", true},
      {"COM9:", true},    {"com2:xyz", true},   {"cOm7:", true},     {"KYBD:", true},
      {"scrn:", true},    {"Cons:", true},      {"LPT1:", true},     {"lpt2:", true},
      {"LPT3:\\X", true}, {"PIPE:", true},      {"COM1:.DAT", true}, {"COM1", true},
      {"com2", true},     {"LPT4:", true},      {"lpt9", true},      {"CON:", true},
      {"AUX:", true},     {"PRN:", true},       {"NUL", true},       {"COM1.DAT", true},
      {"PRN.LOG", true},  {"NODIR\\nul", true}, {"COM10:", false},   {"COMX:", false},
      {"COM0:", false},   {"COM:", false},      {"LPT0:", false},    {"COM10", false},
      {"NULL", false},    {"NONE", false},      {"PORT3", false},    {"PORT1F", false},
      {"XCOM1:", false},  {"COM1;", false},
  };
  const std::size_t descriptors = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channels_.OpenRecordFile(c.name, 1);
    EXPECT_TRUE(channels_.IsOpen(1));
    EXPECT_EQ(OpenDescriptors(), descriptors + (c.device ? 0 : 1));
    // These two lines fill the record exactly: 124 + 2 bytes, then 0 + 2, make 128. A device must
    // offer the same room as a file.
    channels_.PrintLine(1, std::string(124, 'p'));
    channels_.PrintLine(1, "");
    channels_.CloseAll();
    EXPECT_FALSE(channels_.IsOpen(1));
    EXPECT_EQ(OpenDescriptors(), descriptors);
    std::vector<std::string> files;
    // The scratch directory is empty at the start of each row, so whatever is listed here was
    // created by this row's open.
    for (const auto& entry : fs::directory_iterator(".")) {
      files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, c.device ? std::vector<std::string>{} : std::vector<std::string>{c.name});
    if (!c.device) {
      EXPECT_EQ(fs::file_size(c.name), 0u);
      fs::remove(c.name);
    }
  }
}

// The superuser passes every permission bit, so as root the opens run in a child that has given
// up root for the unprivileged user, as a board's programs run.
TEST_F(TextFilesTest, AccessDeniedFailsWith75) {
  Write("LOCKED.DAT", "x\r\n");
  fs::permissions("LOCKED.DAT", fs::perms::none);
  fs::create_directory("SHUT");
  // Creating a file needs write permission on its directory, which even the owner lacks here.
  // Other users get no permission at all.
  fs::permissions("SHUT", fs::perms::owner_read | fs::perms::owner_exec);
  // The three numbers are returned as one text because, for root, the opens run in a death test's
  // child process, and only what the child prints can be compared here.
  const auto numbers = [this] {
    const int reading = FailureNumberOf([&] { channels_.OpenForReading("LOCKED.DAT", 2); });
    const int records = FailureNumberOf([&] { channels_.OpenRecordFile("LOCKED.DAT", 1); });
    const int creating = FailureNumberOf([&] { channels_.OpenRecordFile("SHUT/NEW.DAT", 1); });
    return std::to_string(reading) + " " + std::to_string(records) + " " + std::to_string(creating);
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(numbers(), "75 75 75");
    return;
  }
  // The unprivileged user may pass through the scratch directory, but not into SHUT.
  fs::permissions(scratch_.Path(), fs::perms::others_exec, fs::perm_options::add);
  EXPECT_EXIT(test_support::ReportAsNobody(numbers), ::testing::ExitedWithCode(0), "^75 75 75$");
}

// The hand-off file cannot be created where the file system has no room left for it. Needs the
// right to mount (root in CI); skipped without it.
TEST_F(TextFilesTest, CreatingOnAFullFileSystemFailsWith67) {
  const test_support::TinyFileSystem full("FULL", "size=64k,nr_inodes=8");
  if (!full.refusal().empty()) GTEST_SKIP() << full.refusal();
  for (int n = 0;; ++n) {
    // Stops the loop if the limit on the file system is not in force.
    ASSERT_LT(n, 100) << "the file system does not fill up";
    const std::string name = "FULL/USED" + std::to_string(n);
    // Empty files use up inodes rather than space, and there are only eight. O_EXCL makes sure
    // that each turn needs a new one.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      // Any other error would mean that the file system is not full, and the 67 expected below
      // would then be tested against the wrong condition.
      ASSERT_EQ(errno, ENOSPC);
      break;
    }
    ::close(fd);
  }
  EXPECT_EQ(FailureNumberOf([&] { channels_.OpenRecordFile("FULL/HANDOFF.TXT", 1); }), 67);
  EXPECT_FALSE(channels_.IsOpen(1));
  // What needs no new file is not refused.
  EXPECT_EQ(FailureNumberOf([&] { channels_.OpenRecordFile("FULL/USED0", 1); }), 0);
  EXPECT_EQ(FailureNumberOf([&] { channels_.OpenForReading("FULL/MISSING.DAT", 2); }), 53);
  // `full` is destroyed at the end of this body, before TearDown runs, so the file still open on
  // it has to be closed here.
  channels_.CloseAll();
}

// Size and time are kept beside the bytes because they can be had without read permission. With
// owner_write alone and no root rights, the bytes come out empty both before and after, and these
// two carry the check.
struct FileState {
  std::string bytes;
  off_t size;
  timespec modified;
};

FileState StateOf(const fs::path& path) {
  struct stat status {};
  // EXPECT and not ASSERT, since an ASSERT returns without a value and cannot stand in a function
  // that returns one.
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  std::ifstream in(path, std::ios::binary);
  return FileState{std::string(std::istreambuf_iterator<char>(in), {}), status.st_size,
                   status.st_mtim};
}

// The record buffer is never written, so the hand-off file is left as it was
// found, its time stamp included, whatever access the open got.
TEST_F(TextFilesTest, RecordModeLeavesAnExistingFileAlone) {
  const std::vector<fs::perms> modes{
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
      fs::perms::owner_write,
  };
  for (const fs::perms mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    Write("HANDOFF.TXT", "keep these bytes\r\nand these\r\n");
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    // With the time stamp set far back, even a write that leaves the same bytes would show,
    // because it would move the time to the present.
    ASSERT_EQ(::utimensat(AT_FDCWD, "HANDOFF.TXT", past, 0), 0);
    // Comes after the write, as the read-only mode would otherwise keep an ordinary user from
    // filling the file.
    fs::permissions("HANDOFF.TXT", mode);
    const FileState before = StateOf("HANDOFF.TXT");

    channels_.OpenRecordFile("handoff.txt", 1);
    channels_.PrintLine(1, "a line");
    channels_.PrintLine(1, std::string(200, 'z').substr(0, 100));
    // The buffer holds 6 + 2 and 100 + 2 bytes by now, 110 in all. Of the 30 new bytes 18 still
    // fit, and the 19th fails.
    EXPECT_EQ(FailureNumberOf([&] { channels_.PrintLine(1, std::string(30, 'o')); }), 50);
    channels_.CloseAll();

    // Taken after the close, so that a buffer written back on closing would be noticed too.
    const FileState after = StateOf("HANDOFF.TXT");
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
    fs::remove("HANDOFF.TXT");
  }
}

TEST_F(TextFilesTest, RecordModeCreatesAMissingFileEmpty) {
  fs::create_directory("Sub");
  // An existing directory is matched apart from case, while the new file keeps the spelling it was
  // asked for: sub\New.Txt becomes Sub/New.Txt.
  for (const auto& [name, on_disk] : std::vector<std::pair<std::string, std::string>>{
           {"NEW.TXT", "NEW.TXT"}, {"sub\\New.Txt", "Sub/New.Txt"}}) {
    SCOPED_TRACE(name);
    channels_.OpenRecordFile(name, 1);
    channels_.PrintLine(1, "never written");
    channels_.CloseAll();
    ASSERT_TRUE(fs::is_regular_file(on_disk));
    EXPECT_EQ(fs::file_size(on_disk), 0u);
  }
}

// A record holds 128 bytes, its line ends included, on a file and on a device channel alike: a
// hand-off text too long for a file is too long for the modem's port as well. A device opens
// nothing, and neither channel can be read.
TEST_F(TextFilesTest, RecordChannelFillsOneRecordOf128Bytes) {
  struct Case {
    std::string_view name;
    std::vector<std::size_t> lengths;
    int failure;  // of the last print; 0 for none
  };
  // Each print costs its length plus 2. A single 126 fills the record to 128, while 127 fails on
  // its LF. After 124 there is room for exactly one empty line; after 125 the record stands at
  // 127, takes the CR and fails on the LF.
  const std::vector<Case> cases{
      {"REC.TXT", {126}, 0},     {"REC.TXT", {127}, 50},       {"REC.TXT", {124, 0}, 0},
      {"REC.TXT", {125, 0}, 50}, {"REC.TXT", {0, 0, 0, 0}, 0}, {"REC.TXT", {300}, 50},
      {"COM1:", {126}, 0},       {"COM1:", {127}, 50},         {"COM1:", {124, 0}, 0},
      {"COM1:", {125, 0}, 50},   {"lpt1:", {126}, 0},          {"lpt1:", {127}, 50},
      {"lpt1:", {124, 0}, 0},    {"lpt1:", {125, 0}, 50},      {"COM1", {126}, 0},
      {"COM1", {127}, 50},       {"NUL", {124, 0}, 0},         {"NUL", {125, 0}, 50},
      {"PRN.LOG", {126}, 0},     {"PRN.LOG", {127}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + testing::PrintToString(c.lengths));
    channels_.OpenRecordFile(c.name, 1);
    // All prints but the last must fit. They are not wrapped in FailureNumberOf, so a failure here
    // ends the test.
    for (std::size_t i = 0; i + 1 < c.lengths.size(); ++i) {
      channels_.PrintLine(1, std::string(c.lengths[i], 'p'));
    }
    const std::string last(c.lengths.back(), 'q');
    EXPECT_EQ(FailureNumberOf([&] { channels_.PrintLine(1, last); }), c.failure);
    EXPECT_EQ(FailureNumberOf([&] { channels_.ReadItem(1); }), 54);
    // A print that fails leaves its channel open, so without this close the next row's open would
    // get 55.
    channels_.CloseChannel(1);
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(".")) {
    files.push_back(entry.path().filename().string());
  }
  // Every row with a device name has left nothing behind, and the rows for REC.TXT have all used
  // the same file.
  EXPECT_EQ(files, std::vector<std::string>{"REC.TXT"});
  // A fresh open starts an empty record again.
  channels_.OpenRecordFile("REC.TXT", 1);
  channels_.PrintLine(1, std::string(126, 'p'));
  EXPECT_EQ(fs::file_size("REC.TXT"), 0u);
}

TEST_F(TextFilesTest, ChannelModeAndStateFailures) {
  Write("IN.DAT", "x\r\n");
  channels_.OpenForReading("IN.DAT", 2);
  channels_.OpenRecordFile("OUT.TXT", 1);
  // Channels 1 and 2 are open in the wrong mode for these calls and give 54. The later calls use
  // numbers with no channel behind them and give 52, whether the number is in range, like 3, or
  // outside it, like 0 and 300.
  EXPECT_EQ(FailureNumberOf([&] { channels_.PrintLine(2, "x"); }), 54);
  EXPECT_EQ(FailureNumberOf([&] { channels_.ReadItem(1); }), 54);
  EXPECT_EQ(FailureNumberOf([&] { channels_.AtEnd(1); }), 54);
  EXPECT_EQ(FailureNumberOf([&] { channels_.PrintLine(3, "x"); }), 52);
  EXPECT_EQ(FailureNumberOf([&] { channels_.ReadItem(3); }), 52);
  EXPECT_EQ(FailureNumberOf([&] { channels_.AtEnd(0); }), 52);
  EXPECT_EQ(FailureNumberOf([&] { channels_.PrintLine(300, "x"); }), 52);
}

TEST_F(TextFilesTest, ClosingLeavesNoDescriptorOpen) {
  Write("IN.DAT", "x\r\n");
  const std::size_t before = OpenDescriptors();
  // Closing a channel that was never opened, or all of none, must neither fail nor touch a
  // descriptor.
  channels_.CloseChannel(7);
  channels_.CloseAll();
  {
    Channels moved_from;
    moved_from.OpenForReading("IN.DAT", 2);
    moved_from.OpenRecordFile("OUT.TXT", 1);
    // The move hands over the open files themselves: still one descriptor each for IN.DAT and
    // OUT.TXT, and the reader goes on working in its new owner.
    Channels owner = std::move(moved_from);
    EXPECT_TRUE(owner.IsOpen(1));
    EXPECT_TRUE(owner.IsOpen(2));
    EXPECT_EQ(owner.ReadItem(2), "x");
    EXPECT_EQ(OpenDescriptors(), before + 2);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  channels_.OpenForReading("IN.DAT", 2);
  channels_.OpenRecordFile("OUT.TXT", 1);
  channels_.CloseAll();
  EXPECT_FALSE(channels_.IsOpen(1));
  EXPECT_FALSE(channels_.IsOpen(2));
  EXPECT_EQ(OpenDescriptors(), before);
}

// A failure names the step that called the file service, not a line inside it.
TEST_F(TextFilesTest, FailureNamesTheCallingStep) {
  // Runs a step and returns the location its failure carries, next to the location of the line
  // that passed `here`. A step that does not fail gives "none", which no location text equals, so
  // the comparison fails.
  const auto failure_and_place = [](const std::function<void()>& step, At here) {
    try {
      step();
    } catch (const Failure& failure) {
      return std::pair{failure.location(), LocationOf(here)};
    }
    return std::pair{std::string("none"), LocationOf(here)};
  };
  // An empty file, so that the ReadItem below meets the end of the data at once.
  Write("IN.DAT", "");
  channels_.OpenForReading("IN.DAT", 2);
  // Both At::current() calls in a row, the step's default argument and the one written out, take
  // the line they stand on. Each step must therefore share one source line with its place;
  // splitting a row would make the two locations differ. The rows fail at different depths, in the
  // name lookup, the item reader and the channel checks, and all must name the caller.
  const std::vector<std::pair<std::string, std::string>> places{
      failure_and_place([&] { channels_.OpenForReading("MISSING.DAT", 3); }, At::current()),
      failure_and_place([&] { channels_.OpenRecordFile("NODIR/X", 1); }, At::current()),
      failure_and_place([&] { channels_.ReadItem(2); }, At::current()),
      failure_and_place([&] { channels_.AtEnd(5); }, At::current()),
      failure_and_place([&] { channels_.PrintLine(2, ""); }, At::current()),
  };
  for (const auto& [thrown, expected] : places) EXPECT_EQ(thrown, expected);
}

}  // namespace
}  // namespace tarvelin
