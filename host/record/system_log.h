// The system log: a few lines a run, so that the operator can read
// afterwards what happened in the night.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>

#include "host/record/datagrams.h"

namespace tarvelin {

enum class LogPriority { Error, Warning, Notice, Info };

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // One line, without a line end. Never fails, never waits and never shows
  // anything on the terminal: where nothing takes it, the line is dropped.
  virtual void Write(LogPriority priority, std::string_view line) = 0;
};

// The log daemon's own protocol, spoken by every syslog daemon and by
// journald: one datagram a line to its socket, "<PRI>Mmm dd hh:mm:ss
// tarvelin[PID]: text", the facility daemon, the time local. A daemon that
// is restarted is found again; one that takes nothing loses the line, and
// the run goes on at once.
class Syslog final : public SystemLog {
 public:
  explicit Syslog(std::string socket = "/dev/log") : sender_(std::move(socket)) {}
  void Write(LogPriority priority, std::string_view line) override;

 private:
  DatagramSender sender_;
};

// One line as the log daemon reads it, made at `local` by process `pid`.
std::string SyslogDatagram(LogPriority priority, const std::tm& local, pid_t pid,
                           std::string_view line);

}  // namespace tarvelin
