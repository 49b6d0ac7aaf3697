#include "host/files/item_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::string_literals;

// Reads the way the run does: items while AtEnd is false. A failed read ends
// the list with "#" and the failure number.
std::vector<std::string> ReadAll(ItemReader& reader) {
  std::vector<std::string> items;
  while (!reader.AtEnd()) {
    try {
      items.push_back(reader.ReadItem());
    } catch (const Failure& failure) {
      items.push_back("#" + std::to_string(failure.number()));
      break;
    }
  }
  return items;
}

int ReadFailure(ItemReader& reader) {
  try {
    reader.ReadItem();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

struct ItemCase {
  std::string what;
  std::string bytes;
  std::vector<std::string> items;
};

const std::vector<ItemCase>& ItemCases() {
  static const std::vector<ItemCase> cases{
      {"commas and lines", "a,b , c\r\nd\r\n", {"a", "b", "c", "d"}},
      {"blanks around", "  lead spaces  \r\n", {"lead spaces"}},
      {"empty lines", "\r\n\r\nthird\r\n", {"", "", "third"}},
      {"quoted comma", "\"q, r\"  ,x\r\n", {"q, r", "x"}},
      {"text after quote", "\"q\"rest\r\n", {"q", "rest"}},
      {"LF-only lines run together", "lf1\nlf2\ncr\r\n", {"lf1lf2cr"}},
      {"CR CR LF", "a\r\r\nb\r\n", {"a", "", "b"}},
      {"tabs", "\tt\t \r\n", {"t\t"}},
      {"weekdays", "Saturday, Sunday\r\n", {"Saturday", "Sunday"}},
      {"quoted weekdays", "\"A, B\"\r\n", {"A, B"}},
      {"LF-only file", "one\ntwo\nthree,four\n", {"onetwothree", "four"}},
      {"CR right after LFs", "x\n\n\ry\r\n", {"xy"}},
      {"LF CR LF inside", "a\n\r\nb\r\n", {"ab"}},
      {"leading LF", "\n  x\r\n", {"x"}},
      {"lone CR", "a\rb\r\n", {"a", "b"}},
      {"no line end", "last", {"last"}},
      {"empty items at commas", ",a,", {"", "a"}},
      {"quote inside unquoted", "a\"b\",c", {"a\"b\"", "c"}},
      {"quoted keeps blanks", "  \"  a  \"\r\n", {"  a  "}},
      {"quoted then blanks", "\"q\"   \r\nx\r\n", {"q", "x"}},
      {"quoted then lone CR", "\"q\"\rx", {"q", "x"}},
      {"quoted line ends", "\"a\r\nb\"\r\n", {"a\r\nb"}},
      {"unclosed quote", "\"abc,\r\ndef", {"abc,\r\ndef"}},
      {"NUL unquoted", "a\0b\r\n"s, {"ab"}},
      {"NUL quoted", "\"a\0b\"\r\n"s, {"ab"}},
      {"eight-bit bytes", "\xe4\xf6\x81\r\n", {"\xe4\xf6\x81"}},
      {"Ctrl-Z after last line", "a\r\n\x1a", {"a"}},
      {"nothing after Ctrl-Z",
       "a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"Ctrl-Z ends an item", "ab\x1a,c", {"ab"}},
      {"Ctrl-Z in quotes", "\"q\x1ar\"", {"q"}},
      {"Ctrl-Z after CR",
       "a\r\x1a"
       "b",
       {"a"}},
      {"blanks after last line", "a\r\n  ", {"a", "#62"}},
      {"empty line after last line", "a\r\n\r\n", {"a", ""}},
      {"empty file", "", {}},
      {"only spaces", "   ", {"#62"}},
      {"only Ctrl-Z", "\x1a", {}},
  };
  return cases;
}

// Each case at several block sizes, so that block edges fall inside items, on
// line ends and on bytes that are put back.
TEST(ItemReaderTest, ReadsItemsByTheRules) {
  for (const ItemCase& c : ItemCases()) {
    for (const std::size_t block : {1, 2, 3, 4096}) {
      SCOPED_TRACE(c.what + ", block " + std::to_string(block));
      ItemReader reader = ReaderOverBytes(c.bytes, block);
      EXPECT_EQ(ReadAll(reader), c.items);
      EXPECT_TRUE(reader.AtEnd());
      EXPECT_EQ(ReadFailure(reader), 62);
    }
  }
}

TEST(ItemReaderTest, AtEndTakesNothing) {
  ItemReader reader = ReaderOverBytes("x,y", 1);
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadItem(), "x");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadItem(), "y");
  EXPECT_TRUE(reader.AtEnd());
}

// ------------------------------------------------------------------ the lines of the items

std::vector<std::size_t> MarkedLines(const std::bitset<LinesRead::kMarkedLines>& marks) {
  std::vector<std::size_t> lines;
  for (std::size_t line = 1; line <= marks.size(); ++line) {
    if (marks.test(line - 1)) lines.push_back(line);
  }
  return lines;
}

// The line each item begins on, and the lines found with a comma or a leading double quote, at
// block sizes that put block edges on the bytes that are put back.
TEST(ItemReaderTest, TellsTheLineOfEachItemAndTheLinesWithCommasOrLeadingQuotes) {
  struct Case {
    std::string what;
    std::string bytes;
    std::vector<std::size_t> item_lines;
    std::vector<std::size_t> commas;
    std::vector<std::size_t> quoted;
  };
  const std::vector<Case> cases{
      {"one item a line", "a\r\nb\r\nc\r\n", {1, 2, 3}, {}, {}},
      {"commas", "a,b\r\nc, d,e\r\n", {1, 1, 2, 2, 2}, {1, 2}, {}},
      {"empty lines", "\r\n\r\nx\r\n", {1, 2, 3}, {}, {}},
      {"lone CR", "a\rb\r\n", {1, 2}, {}, {}},
      {"CR CR LF", "a\r\r\nb\r\n", {1, 2, 3}, {}, {}},
      {"an LF alone ends no line", "a\nb\r\nc\r\n", {1, 2}, {}, {}},
      {"blanks before the first byte", "x\r\n   y\r\n", {1, 2}, {}, {}},
      {"quote after blanks", "x\r\n  \"q\" r\r\n", {1, 2, 2}, {}, {2}},
      {"quote after a tab", "\t\"q\r\n", {1}, {}, {}},
      {"quote after an LF", "\n\"q\r\n", {1}, {}, {}},
      {"quote inside a line", "a\"b\",c\r\n", {1, 1}, {1}, {}},
      {"comma in quotes across lines", "\"a,\r\nb\"\r\nc,d\r\n", {1, 3, 3}, {1, 3}, {1}},
      {"the closing quote begins a line", "\"a\r\n\"x\r\n", {1, 2}, {}, {1, 2}},
      // The CR after the quoted item's CR is put back; the item it starts is on line 2.
      {"byte put back after a quote", "\"q\"\r\rb\r\n", {1, 2, 3}, {}, {1}},
      {"byte put back after a lone CR", "a\r,b\r\n", {1, 2, 2}, {2}, {}},
      {"quote put back after a lone CR", "a\r\"b\"\r\n", {1, 2}, {}, {2}},
  };
  for (const Case& c : cases) {
    for (const std::size_t block : {1, 2, 3, 4096}) {
      SCOPED_TRACE(c.what + ", block " + std::to_string(block));
      ItemReader reader = ReaderOverBytes(c.bytes, block);
      std::vector<std::size_t> item_lines;
      while (!reader.AtEnd()) {
        reader.ReadItem();
        item_lines.push_back(reader.Lines().item_line);
      }
      EXPECT_EQ(item_lines, c.item_lines);
      EXPECT_EQ(MarkedLines(reader.Lines().commas), c.commas);
      EXPECT_EQ(MarkedLines(reader.Lines().quote_first), c.quoted);
    }
  }
}

// The item that took the first LF without a CR before it, where the bytes put back after a quote
// or by a look at the end belong to the item that takes them again.
TEST(ItemReaderTest, TellsTheItemOfTheFirstLoneLineFeed) {
  struct Case {
    std::string what;
    std::string bytes;
    std::size_t item;  // 0: none
  };
  const std::vector<Case> cases{
      {"CR LF line ends", "a\r\nb\r\n", 0},
      {"LF line ends", "a\nb\nc\n", 1},
      {"the first of two", "a\r\nb\nc\r\nd\ne\r\n", 2},
      {"the file's first byte", "\na\r\n", 1},
      {"after a CR LF", "a\r\n\nb\r\n", 2},
      {"after a lone CR", "a\r\nb\r\r\n", 0},
      {"after LF CR", "a\n\r\nb\r\n", 1},
      {"the last byte", "a\r\nb\n", 2},
      {"inside quotes", "a\r\n\"b\nc\"\r\n", 2},
      {"put back after a quote", "\"a\"\nb\r\n", 2},
      {"after a comma", "a,\nb\r\n", 2},
      {"after Ctrl-Z", "a\r\n\x1a\n", 0},
  };
  for (const Case& c : cases) {
    for (const std::size_t block : {1, 2, 4096}) {
      SCOPED_TRACE(c.what + ", block " + std::to_string(block));
      ItemReader reader = ReaderOverBytes(c.bytes, block);
      std::size_t read = 0;
      while (!reader.AtEnd()) {
        reader.ReadItem();
        EXPECT_EQ(reader.Lines().items, ++read);
        // Told as soon as its item is read, never before.
        const std::size_t item = reader.Lines().lone_line_feed_item;
        EXPECT_EQ(item, c.item != 0 && c.item <= read ? c.item : 0);
      }
      EXPECT_EQ(reader.Lines().lone_line_feed_item, c.item);
    }
  }
}

// Lines are counted as far as the file goes; only the first ones are marked.
TEST(ItemReaderTest, MarksOnlyTheFirstLinesAndCountsThemAll) {
  std::string bytes;
  for (int line = 1; line <= 70; ++line) {
    bytes += line == 56 || line == 57 ? "x,y\r\n" : line == 58 ? "\"q\"\r\n" : "z\r\n";
  }
  ItemReader reader = ReaderOverBytes(bytes);
  while (!reader.AtEnd()) reader.ReadItem();
  EXPECT_EQ(reader.Lines().item_line, 70u);
  EXPECT_EQ(MarkedLines(reader.Lines().commas), std::vector<std::size_t>{56});
  EXPECT_TRUE(reader.Lines().quote_first.none());
}

// ------------------------------------------------------------------ the bound on an item

struct BoundCase {
  std::string what;
  std::string head;  // before the filling
  char fill;         // repeated until the item takes exactly the bound
  std::string tail;  // after it, up to and with the item's end
  std::string kept;  // the item when the filling is dropped; with an empty one, the filling
};

const std::vector<BoundCase>& BoundCases() {
  static const std::vector<BoundCase> cases{
      {"unquoted, CR LF", "", 'a', "\r\n", ""},
      {"unquoted, comma", "", 'a', ",", ""},
      {"quoted", "\"", 'q', "\"\r\n", ""},
      {"NULs", "a", '\0', "\r\n", "a"},
      {"NULs in quotes", "\"a", '\0', "\"\r\n", "a"},
      {"blanks before", "", ' ', "x\r\n", "x"},
      {"LFs", "a", '\n', ",", "a"},
      {"blanks after the closing quote", "\"q\"", ' ', "\r\n", "q"},
  };
  return cases;
}

// Every byte the item takes counts, whether it is kept or dropped; the next item starts again
// from nothing, and the look for the end between them takes nothing.
TEST(ItemReaderTest, AnItemTakesAtMostTheBoundOfInput) {
  constexpr std::size_t kBound = ItemReader::kLongestItemInput;
  for (const BoundCase& c : BoundCases()) {
    for (const std::size_t block : {1, 4096}) {
      SCOPED_TRACE(c.what + ", block " + std::to_string(block));
      const std::size_t fill = kBound - c.head.size() - c.tail.size();
      const std::string item = c.kept.empty() ? std::string(fill, c.fill) : c.kept;
      const std::string whole = c.head + std::string(fill, c.fill) + c.tail;
      const std::string rest = "next\r\n";

      ItemReader at_bound = ReaderOverBytes(whole + whole + rest, block);
      EXPECT_EQ(at_bound.ReadItem(), item);
      EXPECT_EQ(at_bound.ReadItem(), item);
      EXPECT_FALSE(at_bound.AtEnd());
      EXPECT_EQ(at_bound.ReadItem(), "next");

      ItemReader past =
          ReaderOverBytes(c.head + std::string(fill + 1, c.fill) + c.tail + rest, block);
      EXPECT_EQ(ReadFailure(past), 7);
    }
  }
}

// At the end of the data nothing ends the item but the end itself, or a Ctrl-Z, which is not
// input: a device or a pipe without end fails at the bound.
TEST(ItemReaderTest, TheBoundHoldsWhereTheDataEnds) {
  constexpr std::size_t kBound = ItemReader::kLongestItemInput;
  for (const std::string& end : {std::string(), std::string("\x1a"), std::string("\x1a,b")}) {
    SCOPED_TRACE(testing::PrintToString(end));
    ItemReader at_bound = ReaderOverBytes(std::string(kBound, 'a') + end);
    EXPECT_EQ(at_bound.ReadItem(), std::string(kBound, 'a'));
    EXPECT_TRUE(at_bound.AtEnd());
    ItemReader past = ReaderOverBytes(std::string(kBound + 1, 'a') + end);
    EXPECT_EQ(ReadFailure(past), 7);
  }
  for (const char endless : {'a', '\0', ' '}) {
    SCOPED_TRACE(static_cast<int>(endless));
    ItemReader reader = ReaderOverBytes(std::string(3 * kBound, endless));
    EXPECT_EQ(ReadFailure(reader), 7);
  }
}

// ------------------------------------------------------------------ reading a file

struct Pipe {
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    read_end = UniqueFd(ends[0]);
    write_end = UniqueFd(ends[1]);
  }
  void Put(const std::string& bytes) const {
    EXPECT_EQ(::write(write_end.get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void Drain() const {
    char bytes[64];
    while (::read(read_end.get(), bytes, sizeof bytes) == sizeof bytes) {
    }
  }
  UniqueFd read_end, write_end;
};

struct Ended {};

// A read that waits on the file alone would never come back; this gives it something after a
// while, so that such a fault fails the test instead of hanging it.
class Unsticker {
 public:
  explicit Unsticker(const Pipe& file)
      : thread_([&file, done = done_.get_future()] {
          if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            file.Put("stuck\r\n");
          }
        }) {}
  ~Unsticker() {
    done_.set_value();
    thread_.join();
  }
  Unsticker(const Unsticker&) = delete;
  Unsticker& operator=(const Unsticker&) = delete;

 private:
  std::promise<void> done_;
  std::thread thread_;
};

// Whether the thread sleeps in the system now, in a read or a poll: waiting for a file.
bool WaitsInTheSystem(pid_t thread) {
  const std::string task = "/proc/self/task/" + std::to_string(thread);
  std::ifstream stat(task + "/stat");
  std::string field;
  // "tid (name) state ...": the name has no blank here.
  if (!(stat >> field >> field >> field) || field != "S") return false;
  std::ifstream syscall(task + "/syscall");
  long number = -1;
  if (!(syscall >> number)) return false;
  return number == SYS_read || number == SYS_ppoll
#if defined(SYS_poll)
         || number == SYS_poll
#endif
      ;
}

// A pipe whose writer is there and silent, as a FIFO fed by nobody: the read waits, and a
// signal that ends the program ends it there, whether it came before the read or once the read
// waits. A read that waited on the file alone would not see the later one; the program's
// handlers would cut such a read short, but not one entered just after the signal came. Its byte
// is written once the reading thread is seen waiting.
TEST(FileSourceTest, ASignalEndsAReadThatWaitsOnTheFile) {
  for (const bool while_waiting : {false, true}) {
    SCOPED_TRACE(while_waiting ? "while the read waits" : "before the read");
    const Pipe file, signals;
    if (!while_waiting) signals.Put("s");
    const Unsticker unsticker(file);
    const pid_t reading = static_cast<pid_t>(::syscall(SYS_gettid));
    std::thread signal([&signals, reading, while_waiting] {
      if (!while_waiting) return;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!WaitsInTheSystem(reading) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      signals.Put("s");
    });
    ItemReader reader(
        std::make_unique<FileSource>(UniqueFd(::dup(file.read_end.get())),
                                     SignalWatch{signals.read_end.get(), [] { throw Ended{}; }}));
    EXPECT_THROW(reader.ReadItem(), Ended);
    signal.join();
  }
}

// A signal that does not end the program (a change of size, say) is taken, and the read goes
// on: with data that was already there, or with data that comes only after it.
TEST(FileSourceTest, ASignalThatDoesNotEndIsTakenAndTheReadGoesOn) {
  for (const bool data_first : {true, false}) {
    SCOPED_TRACE(data_first ? "data there first" : "data after the signal");
    const Pipe file, signals;
    signals.Put("s");
    if (data_first) file.Put("item\r\n");
    const Unsticker unsticker(file);
    int taken = 0;
    ItemReader reader(std::make_unique<FileSource>(UniqueFd(::dup(file.read_end.get())),
                                                   SignalWatch{signals.read_end.get(), [&] {
                                                                 signals.Drain();
                                                                 if (++taken == 1 && !data_first)
                                                                   file.Put("item\r\n");
                                                               }}));
    EXPECT_EQ(reader.ReadItem(), "item");
    EXPECT_EQ(taken, 1);
  }
}

TEST(ItemReaderTest, RefusedReadFailsWithDeviceError) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const UniqueFd read_end(ends[0]);
  // The write end of a pipe cannot be read from.
  ItemReader reader(std::make_unique<FileSource>(UniqueFd(ends[1])));
  EXPECT_EQ(ReadFailure(reader), 57);
}

// A pipe fed piece by piece, each piece a few KB and written once the one before it has been
// read: every read gives less than a block, and the limit falls inside a piece. The start stops
// there, and not at the end of the read that crossed it.
TEST(ReadStartTest, StopsAtItsLimitWhenEachReadGivesAFewKilobytes) {
  constexpr std::size_t kLimit = ItemReader::kLongestItemInput;
  std::vector<std::string> pieces;
  std::string fed;
  for (std::size_t i = 0; fed.size() < kLimit + 8192; ++i) {
    pieces.emplace_back(std::vector<std::size_t>{3001, 1999, 2503}[i % 3], 'a' + i % 26);
    fed += pieces.back();
  }
  const Pipe file;
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto read = [&] {
      int unread = 0;
      return ::ioctl(file.write_end.get(), FIONREAD, &unread) == 0 && unread == 0;
    };
    for (const std::string& piece : pieces) {
      while (!read() && !done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      if (done) return;
      file.Put(piece);
    }
  });
  // Ours stays open, so that the feeder never writes to a pipe without a reader.
  const std::string start = ReadStart(UniqueFd(::dup(file.read_end.get())), kLimit);
  done = true;
  feeder.join();
  EXPECT_EQ(start.size(), kLimit);
  EXPECT_TRUE(start == fed.substr(0, kLimit));
}

}  // namespace
}  // namespace tarvelin
