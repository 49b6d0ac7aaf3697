// The system log: a few lines a run, through syslog(3), so that the
// operator can read afterwards what happened in the night.
#pragma once

#include <string_view>

namespace tarvelin {

enum class LogPriority { Error, Warning, Info };

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // One line, without a line end. Never fails and never shows anything on
  // the terminal: where nothing listens, the line is dropped.
  virtual void Write(LogPriority priority, std::string_view line) = 0;
};

// syslog(3) with the ident "tarvelin", the pid and the facility daemon. The
// connection is made at the first line, not before, and its descriptor is
// closed on exec, so BOARD never holds it.
class Syslog final : public SystemLog {
 public:
  Syslog();
  ~Syslog() override;
  Syslog(const Syslog&) = delete;
  Syslog& operator=(const Syslog&) = delete;
  void Write(LogPriority priority, std::string_view line) override;

 private:
  // Set once a line could not be handed over in time: a receiver that takes
  // nothing would hold every later line as long.
  bool stalled_ = false;
};

// Tells nothing; for a host built without a log.
SystemLog& NoSystemLog();

}  // namespace tarvelin
