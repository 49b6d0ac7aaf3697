// The file channels: files open under numbers 1 to 255, either for reading
// item by item or in record mode. Record mode exists for the hand-off file,
// which must be created when missing and otherwise left exactly as it is: a
// printed line goes into the channel's record buffer and never reaches the
// file.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "host/failure.h"
#include "host/file_names.h"
#include "host/item_reader.h"

namespace tarvelin {

inline constexpr int kFirstChannel = 1;
inline constexpr int kLastChannel = 255;
inline constexpr std::size_t kRecordLength = 128;

struct ReadingChannel {
  ItemReader reader;
};

struct RecordChannel {
  UniqueFd file;  // none for a device
  std::array<unsigned char, kRecordLength> buffer{};
  std::size_t fill = 0;
};

using FileChannel = std::variant<ReadingChannel, RecordChannel>;

class Channels {
 public:
  Channels() = default;
  Channels(Channels&&) noexcept = default;
  Channels& operator=(Channels&&) noexcept = default;
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;
  ~Channels() = default;

  // Every channel opened for reading from now on waits on these signals
  // together with its file.
  void WatchSignals(SignalWatch watch) { watch_ = std::move(watch); }

  // Both opens fail with 52 for an empty name or a channel outside 1..255 and
  // with 55 for a channel already open, before the name is looked at. A
  // failed open leaves the channel free.

  // A device name fails with 68 here: there is nothing behind it to read.
  void OpenForReading(std::string_view name, int channel, At at = At::current());
  // Fails with 62 at the end of the data, 52 on a channel that is not open,
  // 54 on a record-mode channel.
  std::string ReadItem(int channel, At at = At::current());
  bool AtEnd(int channel, At at = At::current());
  // Where the items read so far lie among the file's lines; fails as
  // ReadItem does on a channel that is not open for reading.
  const LinesRead& LinesOf(int channel, At at = At::current());

  // Creates the file empty when it is missing; never truncates or writes. A
  // device name (NamesDevice) opens nothing at all: the channel has its record
  // buffer and no file.
  void OpenRecordFile(std::string_view name, int channel, At at = At::current());
  // What OpenRecordFile would do, found without opening or creating
  // anything: the same failures, thrown the same way, else where the name
  // leads. The channel stays free.
  RecordFileLook LookUpRecordFile(std::string_view name, int channel, At at = At::current()) const;
  // A record-mode channel with no file behind it: what a check prints into,
  // to meet the same overflow as a run without touching the file.
  void OpenRecordBuffer(int channel, At at = At::current());

  // Places the text and CR LF into the record buffer; 50 when a byte would go
  // past its end, 52 on a channel that is not open, 54 on a reading channel.
  void PrintLine(int channel, std::string_view text, At at = At::current());

  // A channel that is not open is passed over.
  void CloseChannel(int channel);
  void CloseAll();
  bool IsOpen(int channel) const;

 private:
  void CheckFree(std::string_view name, int channel, At at) const;
  void CheckChannelFree(int channel, At at) const;
  // The channel already open under this number; 52 when none is.
  FileChannel& Find(int channel, At at);
  ItemReader& Reader(int channel, At at);

  std::map<int, FileChannel> table_;
  SignalWatch watch_;
};

}  // namespace tarvelin
