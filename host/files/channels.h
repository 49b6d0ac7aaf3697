// The file channels: files open under numbers 1 to 255, either for reading
// item by item or in record mode. Record mode exists for the hand-off file,
// which must be created when missing and otherwise left exactly as it is: a
// printed line goes into the channel's record buffer and never reaches the
// file.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "host/failure.h"
#include "host/files/file_names.h"
#include "host/files/item_reader.h"

namespace tarvelin {

inline constexpr int kFirstChannel = 1;
inline constexpr int kLastChannel = 255;
inline constexpr std::size_t kRecordLength = 128;
// What PrintLine places after each line's text.
inline constexpr std::string_view kLineEnd = "\r\n";

struct ReadingChannel {
  ItemReader reader;
};

struct RecordChannel {
  UniqueFd file;  // none for a device
  std::array<unsigned char, kRecordLength> buffer{};
  std::size_t fill = 0;
};

using FileChannel = std::variant<ReadingChannel, RecordChannel>;

// A step of a dry run's channels, told as it begins and again once done.
struct FileStep {
  enum class Kind { kOpenForReading, kReadItem, kOpenRecords, kPrintLine };
  Kind kind = Kind::kOpenForReading;
  int channel = 0;
  std::string_view name;   // the file's name as the open was given it
  std::size_t number = 0;  // the item read or the line printed on the channel, from 1
  std::string_view text;   // once done: the item read, the line printed
  std::string_view role;   // what the caller reads or prints there, in its own words
  RecordFileLook look;     // once done: what the record-mode open found
  bool done = false;
};

// Channels that go no further than a run may go without touching anything:
// the record-mode open stops where it would create, and every step is told.
struct DryFiles {
  std::function<void(const FileStep&)> told;
  // A read that gets no byte for this long calls `silent`.
  int silence_millis = -1;
  std::function<void()> silent;
};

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
  // Every open from now on tells a link it refuses to follow here, with its
  // channel, before it fails.
  void WatchRefusedLinks(std::function<void(int channel, const RefusedLink&)> watch) {
    refused_ = std::move(watch);
  }
  // From now on the channels are dry.
  void MakeDry(DryFiles dry);

  // Both opens fail with 52 for an empty name or a channel outside 1..255 and
  // with 55 for a channel already open, before the name is looked at. A
  // failed open leaves the channel free.

  // A device name fails with 68 here: there is nothing behind it to read.
  void OpenForReading(std::string_view name, int channel, At at = At::current());
  // Fails with 62 at the end of the data, 52 on a channel that is not open,
  // 54 on a record-mode channel. `role` is what the caller reads, told with a
  // dry step.
  std::string ReadItem(int channel, std::string_view role = {}, At at = At::current());
  bool AtEnd(int channel, std::string_view role = {}, At at = At::current());
  // Where the items read so far lie among the file's lines; fails as
  // ReadItem does on a channel that is not open for reading.
  const LinesRead& LinesOf(int channel, At at = At::current());

  // Creates the file empty when it is missing; never truncates or writes. A
  // device name (NamesDevice), or a path that leads to a character or a block
  // device, opens nothing at all: the channel has its record buffer and no
  // file.
  void OpenRecordFile(std::string_view name, int channel, At at = At::current());

  // Places the text and CR LF into the record buffer; 50 when a byte would go
  // past its end, 52 on a channel that is not open, 54 on a reading channel.
  void PrintLine(int channel, std::string_view text, std::string_view role = {},
                 At at = At::current());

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

  // Tells a dry step as it begins (`text` empty) or once done.
  void Tell(FileStep::Kind kind, int channel, std::string_view role = {},
            std::string_view text = {}, bool done = false, const RecordFileLook& look = {});

  std::map<int, FileChannel> table_;
  // The refusals of this channel's open, for the watch.
  RefusedLinkWatch RefusalsOf(int channel) const;

  SignalWatch watch_;
  std::function<void(int, const RefusedLink&)> refused_;
  SilenceWatch silence_;
  std::optional<DryFiles> dry_;
  // A dry run's name and count of steps per channel.
  std::map<int, std::pair<std::string, std::size_t>> dry_steps_;
};

}  // namespace tarvelin
