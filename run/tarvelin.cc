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

// While the run goes, a refused link is told by its path, the hand-off file's by item 52 as that
// may be told; the watch goes with the run, and with what it looks at.
class RefusedLinksTold {
 public:
  RefusedLinksTold(Host& host, const std::optional<events::ItemText>& hand_off)
      : files_(host.files()) {
    files_.WatchRefusedLinks([&host, &hand_off](int channel, const RefusedLink& refused) {
      const bool withheld = channel == kHandOffChannel && hand_off &&
                            std::holds_alternative<events::Withheld>(*hand_off);
      host.Tell(events::LinkRefused{withheld ? *hand_off : events::ItemText(refused.link),
                                    refused.link_owner, refused.directory_owner});
    });
  }
  RefusedLinksTold(const RefusedLinksTold&) = delete;
  RefusedLinksTold& operator=(const RefusedLinksTold&) = delete;
  ~RefusedLinksTold() { files_.WatchRefusedLinks({}); }

 private:
  Channels& files_;
};

}  // namespace

void RunTarvelin(Host& host, PassedTarget passed) {
  // Today is taken once: the weekday and the date line keep it past midnight.
  const std::string today = host.ClockDate();
  Screen& screen = host.screen();
  Channels& files = host.files();
  screen.ClearScreen();
  std::optional<events::ItemText> hand_off;
  const RefusedLinksTold refusals(host, hand_off);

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
      const BoardConfigItems items = ReadHostItems(files);
      // Before the open: a shifted item 52 is the likeliest reason it fails.
      if (items.shifted) host.Tell(*items.shifted);
      hand_off = ShowableItem(kHandOffNameItem, items.item52,
                              items.shifted ? items.shifted->item52_line : 0);
      OpenHandOffFile(files, items.item52);
      // The two lines placed in the record buffer stand between the drawing steps,
      // so that an overflow in either leaves its own amount of the wait screen behind.
      PlaceHandOffText(files, items.item55);
      ShowWaitHeader(screen);
      PlaceEmptyLine(files);
      ShowWaitBody(screen, today, schedule.target_time, colour);
      host.Tell(events::Waiting{schedule.target_time, *hand_off, schedule.next_day});
      WaitForReload(host, today, schedule.target_time, schedule.next_day);
      files.CloseAll();
      break;
    }
  }
  host.RunCommand(kBoardCommand, kLaunchStep);
}

void RunToEnd(Host& host, PassedTarget passed) {
  try {
    RunTarvelin(host, passed);
    host.EndProgram();
  } catch (const Failure& failure) {
    host.ErrorStop(failure);
  } catch (const std::bad_alloc&) {
    host.ErrorStop(OutOfMemoryAt());
  }
}

}  // namespace tarvelin
