#include "run/handoff.h"

namespace tarvelin {

namespace {

// The open and a check's look-up are one step: a failure of either names
// this place.
constexpr At kOpenHandOff = At::current();

// The item that a pass over the file reaches at `count`; items are counted
// as they are read, so a comma in an early line moves every later item.
std::string ReadUpTo(Channels& files, float count, At at = At::current()) {
  std::string item;
  for (float counter = 1.0f; counter <= count; counter += 1.0f) {
    item = files.ReadItem(kHostChannel, at);
  }
  return item;
}

}  // namespace

HostItems ReadHostItems(Channels& files) {
  HostItems items;
  files.OpenForReading(kHostFile, kHostChannel);
  items.item52 = ReadUpTo(files, 52.0f);
  files.CloseChannel(kHostChannel);
  files.OpenForReading(kHostFile, kHostChannel);
  items.item55 = ReadUpTo(files, 55.0f);
  return items;
}

void OpenHandOffFile(Channels& files, std::string_view item52) {
  files.OpenRecordFile(item52, kHandOffChannel, kOpenHandOff);
}

RecordFileLook LookUpHandOffFile(const Channels& files, std::string_view item52) {
  return files.LookUpRecordFile(item52, kHandOffChannel, kOpenHandOff);
}

void OpenHandOffBuffer(Channels& files) { files.OpenRecordBuffer(kHandOffChannel); }

void FirstHandOffWrite(Channels& files, std::string_view item55) {
  files.PrintLine(kHandOffChannel, item55);
}

void SecondHandOffWrite(Channels& files) { files.PrintLine(kHandOffChannel, ""); }

}  // namespace tarvelin
