#include "run/tarvelin.h"

#include "calendar/days1.h"
#include "run/handoff.h"
#include "run/schedule.h"
#include "run/wait_screen.h"

namespace tarvelin {

constexpr At kLaunchStep = At::current();

namespace {

void Notice(Host& host, std::string_view text) {
  host.files().CloseAll();
  host.screen().WriteText(text, true);
}

}  // namespace

void RunTarvelin(Host& host, PassedTarget passed) {
  // Today is taken once: the weekday and the date line keep it past midnight.
  const std::string today = host.ClockDate();
  Screen& screen = host.screen();
  Channels& files = host.files();
  screen.ClearScreen();

  const Schedule schedule = CheckSchedule(host, today, passed);
  switch (schedule.outcome) {
    case ScheduleOutcome::DoneForToday:
      host.Tell(events::DoneForToday{schedule.target_time});
      Notice(host, "TARVELIN IS DONE FOR TODAY!!!");
      break;
    case ScheduleOutcome::InactiveToday:
      host.Tell(events::InactiveToday{schedule.target_time, DayName(today)});
      Notice(host, "TARVELIN IS INACTIVE TODAY!!!");
      break;
    case ScheduleOutcome::Proceed: {
      const bool colour = ColourFlagSet(schedule.colour_flag);
      if (colour) screen.SetColours(kColourForeground, kColourBackground);
      const HostItems items = ReadHostItems(files);
      // Before the open: a shifted item 52 is the likeliest reason it fails.
      if (items.shifted) host.Tell(*items.shifted);
      OpenHandOffFile(files, items.item52);
      // The two lines placed in the record buffer stand between the drawing steps,
      // so that an overflow in either leaves its own amount of the wait screen behind.
      PlaceHandOffText(files, items.item55);
      ShowWaitHeader(screen);
      PlaceEmptyLine(files);
      ShowWaitBody(screen, today, schedule.target_time, colour);
      host.Tell(events::Waiting{schedule.target_time, items.item52, schedule.next_day});
      WaitForReload(host, today, schedule.target_time, schedule.next_day);
      files.CloseAll();
      break;
    }
  }
  host.RunCommand(kBoardCommand, kLaunchStep);
}

}  // namespace tarvelin
