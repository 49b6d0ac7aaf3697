#include "host/files/channels.h"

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

RefusedLinkWatch Channels::RefusalsOf(int channel) const {
  if (!refused_) return {};
  return [this, channel](const RefusedLink& link) { refused_(channel, link); };
}

void Channels::MakeDry(DryFiles dry) {
  silence_ = SilenceWatch{dry.silence_millis, dry.silent};
  dry_ = std::move(dry);
}

void Channels::Tell(FileStep::Kind kind, int channel, std::string_view role, std::string_view text,
                    bool done, const RecordFileLook& look) {
  if (!dry_ || !dry_->told) return;
  const auto& [name, count] = dry_steps_[channel];
  FileStep step{kind, channel, name, count + (done ? 0 : 1), text, role, look, done};
  if (kind == FileStep::Kind::kOpenForReading || kind == FileStep::Kind::kOpenRecords) {
    step.number = 0;
  }
  dry_->told(step);
}

void Channels::OpenForReading(std::string_view name, int channel, At at) {
  if (dry_) dry_steps_[channel] = {std::string(name), 0};
  Tell(FileStep::Kind::kOpenForReading, channel);
  CheckFree(name, channel, at);
  try {
    auto source = std::make_unique<FileSource>(
        OpenExistingForReading(name, at, RefusalsOf(channel)), watch_, silence_);
    table_.emplace(channel, ReadingChannel{ItemReader(std::move(source))});
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  }
  Tell(FileStep::Kind::kOpenForReading, channel, {}, {}, true);
}

// On a real board the hand-off file's name is the modem's port ("COM1:", or
// on some set-ups its path, "/dev/ttyS0"). The record buffer would never
// reach it, and opening the serial port would raise DTR, closing it could
// hang the modem up, and the port may belong to the emulator that runs the
// board: so a device opens nothing.
void Channels::OpenRecordFile(std::string_view name, int channel, At at) {
  if (dry_) dry_steps_[channel] = {std::string(name), 0};
  Tell(FileStep::Kind::kOpenRecords, channel);
  CheckFree(name, channel, at);
  RecordFileLook look{RecordFileLook::Kind::kDevice, std::string(name), {}};
  try {
    UniqueFd file = NamesDevice(name) ? UniqueFd()
                                      : OpenOrCreateForRecords(name, at, dry_ ? &look : nullptr,
                                                               RefusalsOf(channel));
    table_.emplace(channel, RecordChannel{std::move(file)});
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  }
  Tell(FileStep::Kind::kOpenRecords, channel, {}, {}, true, look);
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

std::string Channels::ReadItem(int channel, std::string_view role, At at) {
  Tell(FileStep::Kind::kReadItem, channel, role);
  std::string item = Reader(channel, at).ReadItem(at);
  if (dry_) {
    ++dry_steps_[channel].second;
    Tell(FileStep::Kind::kReadItem, channel, role, item, true);
  }
  return item;
}

// The look ahead belongs to the item it would start.
bool Channels::AtEnd(int channel, std::string_view role, At at) {
  Tell(FileStep::Kind::kReadItem, channel, role);
  return Reader(channel, at).AtEnd(at);
}

const LinesRead& Channels::LinesOf(int channel, At at) { return Reader(channel, at).Lines(); }

void Channels::PrintLine(int channel, std::string_view text, std::string_view role, At at) {
  Tell(FileStep::Kind::kPrintLine, channel, role);
  auto* record = std::get_if<RecordChannel>(&Find(channel, at));
  if (record == nullptr) throw Failure(FailureNumber::BadFileMode, at);
  const auto place = [&](unsigned char byte) {
    if (record->fill == kRecordLength) throw Failure(FailureNumber::FieldOverflow, at);
    record->buffer[record->fill++] = byte;
  };
  for (const char c : text) place(static_cast<unsigned char>(c));
  for (const char c : kLineEnd) place(static_cast<unsigned char>(c));
  if (dry_) {
    ++dry_steps_[channel].second;
    Tell(FileStep::Kind::kPrintLine, channel, role, text, true);
  }
}

// Neither mode has anything to write back: dropping the channel closes its
// file, and a record buffer goes with it unwritten.
void Channels::CloseChannel(int channel) { table_.erase(channel); }

void Channels::CloseAll() { table_.clear(); }

bool Channels::IsOpen(int channel) const { return table_.contains(channel); }

}  // namespace tarvelin
