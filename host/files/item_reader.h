// Item-wise reading of a text file. An item is the text up to the next comma
// or CR, blanks trimmed, or a text in double quotes; the schedule file and the
// host's configuration file are both counted in items.
#pragma once

#include <bitset>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/descriptors.h"
#include "host/failure.h"

namespace tarvelin {

// Where the bytes come from, a block at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the front of `into` and gives the number of bytes placed, 0 only
  // when no byte is left.
  virtual std::size_t Fetch(std::span<unsigned char> into, At at) = 0;
};

// Bytes held in memory, handed out at most `block` at a time so that block
// edges can be placed anywhere.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t block = 4096);
  std::size_t Fetch(std::span<unsigned char> into, At at) override;

 private:
  std::string bytes_;
  std::size_t block_;
  std::size_t position_ = 0;
};

// What a read from a file waits on besides the file: the descriptor on which
// signals arrive (-1 for none), and what is done once one has. `arrived` may
// end the program; when it returns, the read goes on.
struct SignalWatch {
  int fd = -1;
  std::function<void()> arrived;
};

// A read that waits `millis` for a byte calls `silent`; without it, it waits
// without limit. When `silent` returns, the read goes on waiting.
struct SilenceWatch {
  int millis = -1;
  std::function<void()> silent;
};

// An open file, read with read(2) without ever blocking on the file alone: a
// pipe or a device that has nothing to give is waited on together with the
// signals, so that a signal is taken while the read waits. A refused read
// fails with 70 for a lock, 75 for missing access and 57 otherwise.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(UniqueFd file, SignalWatch watch = {}, SilenceWatch silence = {});
  std::size_t Fetch(std::span<unsigned char> into, At at) override;

 private:
  // Waits until the file may be read (no longer than a look with `wait`
  // false) and gives whether it may; takes the signals that came first.
  bool Ready(bool wait, At at);

  UniqueFd file_;
  SignalWatch watch_;
  SilenceWatch silence_;
};

// Where the items read so far lie among the file's lines. A line ends where
// an item does, at a CR with or without an LF after it (an LF alone ends
// none); lines are counted from 1. Only the first kMarkedLines lines are
// marked, so that a file of any length costs the same.
struct LinesRead {
  static constexpr std::size_t kMarkedLines = 56;
  // The line of the last item's first byte that is not a space.
  std::size_t item_line = 0;
  // Bit n - 1 for line n: a comma in it, quoted or not, among the bytes
  // taken so far.
  std::bitset<kMarkedLines> commas;
  // Bit n - 1 for line n: its first byte that is not a space is a double
  // quote.
  std::bitset<kMarkedLines> quote_first;
  // The items begun so far.
  std::size_t items = 0;
  // The item, counted from 1, that took the first LF that follows no CR,
  // however far into the file; 0 while none has. Such a line runs into the
  // next one: saved with LF line ends, a file is one item up to its first CR.
  std::size_t lone_line_feed_item = 0;
};

class ItemReader {
 public:
  static constexpr std::size_t kBlockSize = 4096;
  // The most input one item may take. Every byte the read takes counts: the
  // blanks, the quotes, the bytes that are dropped (NUL, LF), and the comma
  // or line end after the item. An endless device or pipe, or a file without
  // a line end, cannot hold the program or its memory beyond this.
  static constexpr std::size_t kLongestItemInput = 65536;  // 64 KiB

  explicit ItemReader(std::unique_ptr<ByteSource> source, std::size_t block_size = kBlockSize);

  // The next item. Fails with 62 when the data ends before a byte that is
  // not a space, with 7 when the item would take more than
  // kLongestItemInput bytes or does not fit in memory.
  std::string ReadItem(At at = At::current());
  // True when no byte is left; takes nothing.
  bool AtEnd(At at = At::current());
  // What the bytes taken so far showed of the lines.
  const LinesRead& Lines() const { return lines_; }

 private:
  // The next byte, or nothing at the end of the data: the end of the bytes
  // or a Ctrl-Z, after which nothing more is ever taken. Fails with 7 when
  // the item has already taken kLongestItemInput bytes.
  std::optional<unsigned char> Take(At at);
  // Only ever right after a Take that gave a byte. The byte's marks stay:
  // it is in its line, and taking it again marks the same.
  void PutBack() {
    --position_;
    line_ = before_last_;
    if (last_was_lone_line_feed_) lines_.lone_line_feed_item = 0;
  }
  // Counts the line ends and marks the lines, byte by byte as they are taken.
  void Follow(unsigned char byte);

  unsigned char FirstByte(At at);
  std::string QuotedItem(At at);
  std::string UnquotedItem(unsigned char first, At at);
  void EndAfterQuote(At at);
  void TakeLineFeedAfterCr(At at);

  std::unique_ptr<ByteSource> source_;
  std::vector<unsigned char> block_;
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
  // The bytes the item being read has taken so far.
  std::size_t taken_ = 0;
  bool more_data_ = true;

  // Where the next byte stands, and where the last one taken stood.
  struct LinePlace {
    std::size_t line = 1;
    bool only_spaces = true;  // so far on this line
    bool after_cr = false;    // the last byte ended the line at a CR
  };
  LinePlace line_;
  LinePlace before_last_;
  LinesRead lines_;
  // The last byte taken was the first lone LF: put back, it belongs to the
  // item that takes it again.
  bool last_was_lone_line_feed_ = false;
};

// At most `limit` bytes from the start of an open file, read as FileSource
// reads them.
std::string ReadStart(UniqueFd file, std::size_t limit, At at = At::current());

// A reader over bytes in memory.
ItemReader ReaderOverBytes(std::string bytes, std::size_t block = ItemReader::kBlockSize);

}  // namespace tarvelin
