/*
 * Turns a local calendar time into host time with mktime.
 */
#include "support/local_time.h"

namespace qz5test {

std::time_t local_time(const CalendarTime& when) {
  std::tm parts{};
  parts.tm_year = when.year - 1900;
  parts.tm_mon = when.month - 1;
  parts.tm_mday = when.day;
  parts.tm_hour = when.hour;
  parts.tm_min = when.minute;
  parts.tm_sec = when.second;
  // A negative flag leaves daylight saving to mktime.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

}  // namespace qz5test
