// Local calendar times and the host's clock: the one place that turns one
// into the other, for the emulated DOS's dates, the tools and the tests.
#pragma once

#include <ctime>

namespace emu {

struct CalendarTime {
  int year, month, day, hour, minute, second;
  bool operator==(const CalendarTime&) const = default;
};

// The host time of a local calendar time, with whatever daylight saving
// time says for that day.
std::time_t host_time(const CalendarTime& local);

// The local calendar time of a host time.
CalendarTime calendar_time(std::time_t time);

}  // namespace emu
