// A date and time on the host's local clock, as DOS keeps file times.
#pragma once

#include <ctime>

namespace qz5test {

struct CalendarTime {
  int year, month, day, hour, minute, second;
  bool operator==(const CalendarTime&) const = default;
};

// The host time of a local calendar time.
std::time_t local_time(const CalendarTime& when);

}  // namespace qz5test
