/*
 * Checks first the text of a datagram built from a given time and pid, then what reaches a socket
 * when a Syslog writes. The first compares whole strings, since nothing in it depends on the
 * clock; the second runs on the real time and pid, so it matches patterns.
 */
#include "host/record/system_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "testing/datagram_receiver.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

// `month` counts from 1 and tm_mon from 0, so 12 is stored as 11 and comes out as Dec. The year
// stays zero; the datagram does not show it.
std::tm At(int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

// What rsyslog and journald parse: the priority as facility daemon (3) times 8 plus the
// severity, the month's English name, a day below 10 padded with a blank, the ident and the pid.
TEST(SyslogDatagram, TheFormEveryLogDaemonReads) {
  struct Case {
    LogPriority priority;
    std::tm time;
    const char* datagram;
  };
  // Daemon gives 3 * 8 = 24, to which info adds 6, warning 4 and error 3.
  const Case cases[] = {
      {LogPriority::Info, At(12, 21, 6, 0, 0), "<30>Dec 21 06:00:00 tarvelin[812]: a line"},
      {LogPriority::Warning, At(1, 5, 23, 9, 7), "<28>Jan  5 23:09:07 tarvelin[812]: a line"},
      {LogPriority::Error, At(6, 10, 0, 0, 59), "<27>Jun 10 00:00:59 tarvelin[812]: a line"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SyslogDatagram(c.priority, c.time, 812, "a line"), c.datagram);
  }
}

TEST(Syslog, EachLineIsOneDatagramToTheSocketWithThisProcesssNumber) {
  const test_support::TempDir directory{test_support::TempDir::ShortPath{}};
  test_support::DatagramReceiver receiver(directory.PathOf("log"));
  Syslog log(directory.PathOf("log"));
  log.Write(LogPriority::Info, "Waiting until 06:00:00 to start BOARD");
  log.Write(LogPriority::Error, "Stopped by a failure");
  const std::vector<std::string> got = receiver.Take();
  ASSERT_EQ(got.size(), 2u);
  const std::string pid = std::to_string(getpid());
  // Write reads the clock itself, so only the form of the time can be checked; a leap second's 60
  // passes too.
  const std::string when = R"([A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9])";
  EXPECT_TRUE(std::regex_match(got[0], std::regex("<30>" + when + " tarvelin\\[" + pid +
                                                  "\\]: Waiting until 06:00:00 to start BOARD")))
      << got[0];
  EXPECT_TRUE(std::regex_match(
      got[1], std::regex("<27>" + when + " tarvelin\\[" + pid + "\\]: Stopped by a failure")))
      << got[1];
}

}  // namespace
}  // namespace tarvelin
