#include "run/handoff.h"

namespace tarvelin {

namespace {

// The open's failures name this place, which the documents show: it stays
// on this line.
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

void PlaceHandOffText(Channels& files, std::string_view item55) {
  files.PrintLine(kHandOffChannel, item55);
}

void PlaceEmptyLine(Channels& files) { files.PrintLine(kHandOffChannel, ""); }

}  // namespace tarvelin
