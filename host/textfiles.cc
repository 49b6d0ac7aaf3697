#include "host/textfiles.h"

#include <memory>
#include <new>
#include <utility>

namespace tarvelin {

void Channels::CheckFree(std::string_view name, int channel, At at) const {
  if (name.empty()) throw Failure(FailureNumber::BadFileNameOrNumber, at);
  CheckChannelFree(channel, at);
}

void Channels::CheckChannelFree(int channel, At at) const {
  if (channel < kFirstChannel || channel > kLastChannel) {
    throw Failure(FailureNumber::BadFileNameOrNumber, at);
  }
  if (IsOpen(channel)) throw Failure(FailureNumber::FileAlreadyOpen, at);
}

void Channels::OpenForReading(std::string_view name, int channel, At at) {
  CheckFree(name, channel, at);
  try {
    auto source = std::make_unique<FileSource>(OpenExistingForReading(name, at), watch_);
    table_.emplace(channel, ReadingChannel{ItemReader(std::move(source))});
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  }
}

// On a real board the hand-off file's name is the modem's port ("COM1:").
// The record buffer would never reach it, and opening the serial port would
// raise DTR, closing it could hang the modem up, and the port may belong to
// the emulator that runs the board: so a device opens nothing.
void Channels::OpenRecordFile(std::string_view name, int channel, At at) {
  CheckFree(name, channel, at);
  try {
    UniqueFd file = NamesDevice(name) ? UniqueFd() : OpenOrCreateForRecords(name, at);
    table_.emplace(channel, RecordChannel{std::move(file)});
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  }
}

RecordFileLook Channels::LookUpRecordFile(std::string_view name, int channel, At at) const {
  CheckFree(name, channel, at);
  return LookUpForRecords(name, at);
}

void Channels::OpenRecordBuffer(int channel, At at) {
  CheckChannelFree(channel, at);
  try {
    table_.emplace(channel, RecordChannel{});
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  }
}

FileChannel& Channels::Find(int channel, At at) {
  const auto found = table_.find(channel);
  if (found == table_.end()) throw Failure(FailureNumber::BadFileNameOrNumber, at);
  return found->second;
}

ItemReader& Channels::Reader(int channel, At at) {
  auto* reading = std::get_if<ReadingChannel>(&Find(channel, at));
  if (reading == nullptr) throw Failure(FailureNumber::BadFileMode, at);
  return reading->reader;
}

std::string Channels::ReadItem(int channel, At at) { return Reader(channel, at).ReadItem(at); }

bool Channels::AtEnd(int channel, At at) { return Reader(channel, at).AtEnd(at); }

const LinesRead& Channels::LinesOf(int channel, At at) { return Reader(channel, at).Lines(); }

void Channels::PrintLine(int channel, std::string_view text, At at) {
  auto* record = std::get_if<RecordChannel>(&Find(channel, at));
  if (record == nullptr) throw Failure(FailureNumber::BadFileMode, at);
  const auto place = [&](unsigned char byte) {
    if (record->fill == kRecordLength) throw Failure(FailureNumber::FieldOverflow, at);
    record->buffer[record->fill++] = byte;
  };
  for (const char c : text) place(static_cast<unsigned char>(c));
  place('\r');
  place('\n');
}

// Neither mode has anything to write back: dropping the channel closes its
// file, and a record buffer goes with it unwritten.
void Channels::CloseChannel(int channel) { table_.erase(channel); }

void Channels::CloseAll() { table_.clear(); }

bool Channels::IsOpen(int channel) const { return table_.contains(channel); }

}  // namespace tarvelin
