// A date and time on the host's local clock, as DOS keeps file times.
#pragma once

#include <ctime>

#include "host_calendar.h"

namespace qz5test {

using CalendarTime = emu::CalendarTime;

// The host time of a local calendar time.
inline std::time_t local_time(const CalendarTime& when) {
  return emu::host_time(when);
}

}  // namespace qz5test
