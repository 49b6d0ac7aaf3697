// Fuzz target for the number conversion and the calendar: any bytes must give a value or one of
// the failures a text can raise, never a crash, undefined behaviour or a name outside the tables.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calendar/days1.h"
#include "calendar/number.h"

namespace {

constexpr std::array<std::string_view, 7> kWeekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                    "Friday", "Saturday", "Sunday"};

constexpr std::array<std::string_view, 13> kMonthNamesOrNothing{
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

template <std::size_t N>
bool IsOneOf(const std::array<std::string_view, N>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Overflow and type mismatch are how a text may end the run; anything else is a fault.
template <typename Run>
void Expecting(Run run) {
  try {
    run();
  } catch (const tarvelin::Failure& failure) {
    if (failure.number() != 6 && failure.number() != 13) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Expecting([&] {
    if (std::isnan(tarvelin::NumberFromText(text))) std::abort();
  });
  Expecting([&] {
    const float fields[] = {tarvelin::MonthNumber(text), tarvelin::DayNumber(text),
                            tarvelin::YearNumber(text)};
    for (const float field : fields) {
      if (std::isnan(field)) std::abort();
    }
  });
  Expecting([&] {
    if (!IsOneOf(kMonthNamesOrNothing, tarvelin::MonthName(text))) std::abort();
  });
  Expecting([&] {
    if (!IsOneOf(kWeekdays, tarvelin::DayName(text))) std::abort();
  });
  return 0;
}
