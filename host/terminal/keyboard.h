// Where keys come from: the terminal, decoded, or redirected standard input,
// one byte a key.
#pragma once

#include <optional>
#include <string>

#include "host/terminal/keys.h"

namespace tarvelin {

struct KeyPoll {
  KeyText key;
  bool end_of_input = false;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Never waits.
  virtual KeyPoll Poll(Millis now) = 0;
  // As Poll, from what the source already holds, without asking the system:
  // for when a wait has just found nothing to read.
  virtual KeyPoll PollHeld(Millis now) = 0;
  // The descriptor to wait on for the next key, or -1.
  virtual int fd() const = 0;
  // When a key that is already half in will be decided without more bytes.
  virtual std::optional<Millis> Deadline() const = 0;
  // Drops every key already typed.
  virtual void Discard() = 0;
};

// The terminal: its raw bytes through the key decoder.
class TerminalKeys final : public KeySource {
 public:
  explicit TerminalKeys(int fd) : fd_(fd) {}
  KeyPoll Poll(Millis now) override;
  // The decoder may hold more keys from one read, or a lone ESC that its
  // deadline decides.
  KeyPoll PollHeld(Millis now) override;
  int fd() const override { return fd_; }
  std::optional<Millis> Deadline() const override { return decoder_.Deadline(); }
  void Discard() override;

 private:
  int fd_;
  KeyDecoder decoder_;
};

// Standard input that is not the terminal. It is read one byte at a time so
// that what the program does not take is left for the command it starts.
class StreamKeys final : public KeySource {
 public:
  explicit StreamKeys(int fd) : fd_(fd) {}
  KeyPoll Poll(Millis now) override;
  KeyPoll PollHeld(Millis) override { return {}; }  // nothing is read ahead
  int fd() const override { return fd_; }
  std::optional<Millis> Deadline() const override { return std::nullopt; }
  void Discard() override {}

 private:
  int fd_;
};

// What a run's keys would come from, found without reading a byte of it: a run takes them from
// the terminal when standard input is its own terminal, else from standard input itself, and
// ends at its end.
struct InputLook {
  enum class Kind {
    kTerminal,   // the program's own terminal
    kAtEnd,      // the null device, a file read to its end, a directory, a closed descriptor
    kBytesLeft,  // a file with `bytes_left` bytes after its offset
    kUnknown,    // a pipe, a socket, a device, another terminal: its end cannot be known
  };
  Kind kind = Kind::kTerminal;
  long long bytes_left = 0;
  std::string what = "the terminal";  // in words, for the check's report
};
InputLook LookAtInput(int fd);

}  // namespace tarvelin
