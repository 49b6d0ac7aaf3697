/*
 * Checks how an ItemReader cuts bytes into items, by running a table of inputs and expected lists
 * through it. The table test builds a fresh reader for each case and block size, drains it with
 * ReadAll, then uses ReadFailure to check that a further read fails. Two smaller tests cover
 * looking ahead with AtEnd and a descriptor that refuses reads.
 */
#include "host/item_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::string_literals;

// Reads the way the run does: items while AtEnd is false. A failed read ends
// the list with "#" and the failure number.
std::vector<std::string> ReadAll(ItemReader& reader) {
  std::vector<std::string> items;
  // AtEnd can be false with no item left: for "a\r\n  " the trailing blanks let the loop go on,
  // and the next read fails, giving "a", "#62".
  while (!reader.AtEnd()) {
    try {
      items.push_back(reader.ReadItem());
    } catch (const Failure& failure) {
      items.push_back("#" + std::to_string(failure.number()));
      // Without this the loop would not end if AtEnd stayed false after a failure.
      break;
    }
  }
  return items;
}

// Gives the number of the failure one read ends in, or 0 when it yields an item, which is dropped.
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
  // The s suffix keeps the bytes after a NUL, where a plain literal would be cut short. Literals
  // are split after \x1a where a "b" follows, since \x1ab would be read as one escape.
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
    // With blocks of 1 every CR LF pair is split between two blocks; 4096 holds each case whole.
    for (const std::size_t block : {1, 2, 3, 4096}) {
      SCOPED_TRACE(c.what + ", block " + std::to_string(block));
      ItemReader reader = ReaderOverBytes(c.bytes, block);
      EXPECT_EQ(ReadAll(reader), c.items);
      EXPECT_TRUE(reader.AtEnd());
      // An exhausted reader must fail again, not give an empty item; this holds also where ReadAll
      // already ended in "#62".
      EXPECT_EQ(ReadFailure(reader), 62);
    }
  }
}

TEST(ItemReaderTest, AtEndTakesNothing) {
  ItemReader reader = ReaderOverBytes("x,y", 1);
  EXPECT_FALSE(reader.AtEnd());
  // Asked twice, so that a look that used up the "x" would show in the read below.
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadItem(), "x");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadItem(), "y");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(ItemReaderTest, RefusedReadFailsWithDeviceError) {
  int ends[2];
  // ASSERT leaves the test here on failure, before the unset descriptors are used.
  ASSERT_EQ(::pipe(ends), 0);
  const UniqueFd read_end(ends[0]);
  // The write end of a pipe cannot be read from.
  ItemReader reader(std::make_unique<FileSource>(UniqueFd(ends[1])));
  EXPECT_EQ(ReadFailure(reader), 57);
}

}  // namespace
}  // namespace tarvelin
