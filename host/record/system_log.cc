#include "host/record/system_log.h"

#include <unistd.h>

#include <cstdio>

namespace tarvelin {

namespace {

// The facility daemon, as the log daemon's priority numbers it.
constexpr int kDaemon = 3 << 3;

int Severity(LogPriority priority) {
  switch (priority) {
    case LogPriority::Error: return 3;
    case LogPriority::Warning: return 4;
    case LogPriority::Notice: return 5;
    case LogPriority::Info: return 6;
  }
  return 6;
}

}  // namespace

std::string SyslogDatagram(LogPriority priority, const std::tm& local, pid_t pid,
                           std::string_view line) {
  // The month in English whatever the locale, and the day padded with a
  // blank: the form the daemons parse.
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
  char head[64];
  std::snprintf(head, sizeof head,
                "<%d>%s %2d %02d:%02d:%02d tarvelin[%ld]: ", kDaemon | Severity(priority),
                kMonths[month], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<long>(pid));
  std::string datagram(head);
  datagram += line;
  return datagram;
}

void Syslog::Write(LogPriority priority, std::string_view line) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return;
  sender_.Send(SyslogDatagram(priority, local, ::getpid(), line));
}

}  // namespace tarvelin
