#include "host/files/item_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tarvelin {

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

FailureNumber ReadFailureNumber(int error) {
  using enum FailureNumber;
  if (error == EAGAIN || error == EWOULDBLOCK) return PermissionDenied;
  if (error == EACCES || error == EPERM) return PathFileAccessError;
  return DeviceIoError;
}

// Spaces, tabs and LFs go from the front, only spaces from the back: a tab
// at the end of an unquoted item is part of it.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

MemorySource::MemorySource(std::string bytes, std::size_t block)
    : bytes_(std::move(bytes)), block_(std::max<std::size_t>(block, 1)) {}

std::size_t MemorySource::Fetch(std::span<unsigned char> into, At) {
  const std::size_t count = std::min({into.size(), block_, bytes_.size() - position_});
  std::memcpy(into.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

FileSource::FileSource(UniqueFd file, SignalWatch watch, SilenceWatch silence)
    : file_(std::move(file)), watch_(std::move(watch)), silence_(std::move(silence)) {
  if (!watch_.arrived) watch_.fd = -1;
  // A regular file has its bytes or its end at once: it never keeps a read waiting.
  if (struct stat status{}; ::fstat(file_.get(), &status) == 0 && S_ISREG(status.st_mode)) {
    silence_ = {};
  }
  // A read that would wait comes back at once instead; the waiting is done
  // in Ready, where the signals are watched too.
  const int flags = ::fcntl(file_.get(), F_GETFL);
  if (flags >= 0) ::fcntl(file_.get(), F_SETFL, flags | O_NONBLOCK);
}

bool FileSource::Ready(bool wait, At at) {
  for (;;) {
    pollfd fds[2] = {{file_.get(), POLLIN, 0}, {watch_.fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, wait ? silence_.millis : 0);
    if (ready < 0) {
      // A signal's byte is on its pipe before the handler returns.
      if (errno == EINTR) continue;
      throw Failure(FailureNumber::DeviceIoError, at);
    }
    if (ready == 0 && wait && silence_.silent) {
      const std::function<void()> silent = silence_.silent;
      silent();
      continue;
    }
    if ((fds[1].revents & POLLIN) == 0) return fds[0].revents != 0;
    // Called through a copy: ending the program closes this file, and this
    // source goes with it.
    const std::function<void()> arrived = watch_.arrived;
    arrived();
  }
}

std::size_t FileSource::Fetch(std::span<unsigned char> into, At at) {
  bool wait = false;
  for (;;) {
    const bool ready = Ready(wait, at);
    const ssize_t count = ::read(file_.get(), into.data(), into.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno == EINTR) continue;
    // Nothing to give yet: wait for it. A file that says it has something
    // and still refuses is locked.
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || ready) {
      throw Failure(ReadFailureNumber(errno), at);
    }
    wait = true;
  }
}

ItemReader::ItemReader(std::unique_ptr<ByteSource> source, std::size_t block_size)
    : source_(std::move(source)), block_(std::max<std::size_t>(block_size, 1)) {}

std::optional<unsigned char> ItemReader::Take(At at) {
  if (!more_data_) return std::nullopt;
  if (position_ == filled_) {
    filled_ = source_->Fetch(block_, at);
    position_ = 0;
    if (filled_ == 0) {
      more_data_ = false;
      return std::nullopt;
    }
  }
  const unsigned char byte = block_[position_];
  if (byte == kCtrlZ) {
    more_data_ = false;
    return std::nullopt;
  }
  if (taken_ == kLongestItemInput) throw Failure(FailureNumber::OutOfMemory, at);
  ++position_;
  ++taken_;
  Follow(byte);
  return byte;
}

void ItemReader::Follow(unsigned char byte) {
  before_last_ = line_;
  const std::size_t index = line_.line - 1;
  const bool marked = index < LinesRead::kMarkedLines;
  if (marked && byte == ',') lines_.commas.set(index);
  if (marked && byte == '"' && line_.only_spaces) lines_.quote_first.set(index);
  last_was_lone_line_feed_ = byte == '\n' && !line_.after_cr && lines_.lone_line_feed_item == 0;
  if (last_was_lone_line_feed_) lines_.lone_line_feed_item = lines_.items;
  if (byte == '\r') {
    line_ = {line_.line + 1, true, true};
  } else if (byte == '\n' && line_.after_cr) {
    line_.after_cr = false;
  } else {
    line_.only_spaces = line_.only_spaces && byte == ' ';
    line_.after_cr = false;
  }
}

bool ItemReader::AtEnd(At at) {
  // The byte looked at belongs to no item yet.
  taken_ = 0;
  if (!Take(at)) return true;
  PutBack();
  return false;
}

std::string ItemReader::ReadItem(At at) {
  taken_ = 0;
  ++lines_.items;
  try {
    const unsigned char first = FirstByte(at);
    lines_.item_line = before_last_.line;
    return first == '"' ? QuotedItem(at) : UnquotedItem(first, at);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  } catch (const std::length_error&) {
    throw OutOfMemoryAt(at);
  }
}

unsigned char ItemReader::FirstByte(At at) {
  for (;;) {
    const auto byte = Take(at);
    if (!byte) throw Failure(FailureNumber::InputPastEndOfFile, at);
    if (*byte != ' ') return *byte;
  }
}

// Everything up to the closing quote is the item, commas and line ends
// included; an unclosed quote runs to the end of the data.
std::string ItemReader::QuotedItem(At at) {
  std::string item;
  for (auto byte = Take(at); byte && *byte != '"'; byte = Take(at)) {
    if (*byte != '\0') item.push_back(static_cast<char>(*byte));
  }
  EndAfterQuote(at);
  return item;
}

void ItemReader::EndAfterQuote(At at) {
  auto byte = Take(at);
  while (byte && *byte == ' ') byte = Take(at);
  if (!byte || *byte == ',') return;
  if (*byte == '\r') {
    TakeLineFeedAfterCr(at);
    return;
  }
  PutBack();
}

// Only a comma or a CR ends the item. An LF is dropped, and so is a CR right
// after LFs, so lines that end in LF alone run together.
std::string ItemReader::UnquotedItem(unsigned char first, At at) {
  std::string item;
  bool after_line_feed = false;
  for (std::optional<unsigned char> byte = first; byte; byte = Take(at)) {
    if (*byte == ',') break;
    if (*byte == '\r' && !after_line_feed) {
      TakeLineFeedAfterCr(at);
      break;
    }
    if (*byte != '\r' && *byte != '\n' && *byte != '\0') item.push_back(static_cast<char>(*byte));
    after_line_feed = *byte == '\n';
  }
  return Trimmed(item);
}

void ItemReader::TakeLineFeedAfterCr(At at) {
  const auto byte = Take(at);
  if (byte && *byte != '\n') PutBack();
}

std::string ReadStart(UniqueFd file, std::size_t limit, At at) {
  FileSource source(std::move(file));
  // Grown as the bytes come, so that a short file costs no more memory than it holds.
  std::string bytes;
  std::array<unsigned char, ItemReader::kBlockSize> block{};
  while (bytes.size() < limit) {
    const std::size_t count =
        source.Fetch(std::span(block.data(), std::min(block.size(), limit - bytes.size())), at);
    if (count == 0) break;
    bytes.append(reinterpret_cast<const char*>(block.data()), count);
  }
  return bytes;
}

ItemReader ReaderOverBytes(std::string bytes, std::size_t block) {
  return ItemReader(std::make_unique<MemorySource>(std::move(bytes), block), block);
}

}  // namespace tarvelin
