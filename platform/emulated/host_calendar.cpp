#include "host_calendar.h"

namespace emu {

namespace {

// How far local time is ahead of universal time at a host time. The zone is
// read at the first conversion of the process: the C library's mktime would
// look at the zone file again for every conversion when TZ is not set.
std::time_t offset_at(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return timegm(&local) - time;
}

}  // namespace

// The local fields read as universal time, less the zone's offset at the
// time they name. Where the offset changes, the offset just before the
// change is tried first: a time the clocks skipped gives one that reads
// otherwise (so it does not come back the same), and a time they passed
// twice gives one of its two.
std::time_t host_time(const CalendarTime& local) {
  std::tm parts{};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  const std::time_t as_universal = timegm(&parts);
  const std::time_t first = as_universal - offset_at(as_universal);
  const std::time_t offset = offset_at(first);
  const std::time_t second = as_universal - offset;
  return offset_at(second) == offset ? second : first;
}

CalendarTime calendar_time(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace emu
