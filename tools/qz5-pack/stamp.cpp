/*
 * Converts between calendar dates, their text and the FileStamp bytes. Text goes through
 * parse_calendar to a Calendar and through stamp_of to a FileStamp; calendar_of and calendar_text
 * lead back, and stamp_problem judges a stamp that already exists. stamp_of checks the year alone,
 * so month, day and time must be valid before it is called.
 */
#include "stamp.h"

#include <cstdio>

namespace qz5pack {

namespace {

bool is_leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, as it indexes the table; the callers test it first.
int days_in(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

}  // namespace

std::optional<FileStamp> stamp_of(const Calendar& when, std::string* why) {
  if (when.year < 1980 || when.year > 2107) {
    *why = "the year " + std::to_string(when.year) + " is outside 1980 to 2107, which DOS can keep";
    return std::nullopt;
  }
  if (when.year >= 2080 && when.year <= 2099) {
    *why = "the year " + std::to_string(when.year) + " would read back as " +
           std::to_string(when.year - 100) + " (2080 to 2099 cannot be stored)";
    return std::nullopt;
  }
  // 1995 gives 95, 2024 gives 124 and then 24, 2107 gives 207 and then 107. 2085 would give 85,
  // the same as 1985, hence the refusal above.
  int year = when.year - 1900;
  if (year >= 100) year -= 100;
  // DOS keeps seconds in steps of two, so an odd one is rounded down: 59 becomes 58.
  return FileStamp{static_cast<uint8_t>(when.hour),        static_cast<uint8_t>(when.minute),
                   static_cast<uint8_t>(when.second & ~1), static_cast<uint8_t>(when.month),
                   static_cast<uint8_t>(when.day),         static_cast<uint8_t>(year)};
}

std::optional<Calendar> parse_calendar(const std::string& text) {
  static const char form[] = "dddd-dd-dd dd:dd:dd";
  if (text.size() != sizeof form - 1) return std::nullopt;
  // Once each place is known to hold a digit or its separator, stoi below cannot fail. The year's
  // range is left to stamp_of.
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (form[i] == 'd' ? !digit : text[i] != form[i]) return std::nullopt;
  }
  auto number = [&](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
  Calendar c{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
  if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > days_in(c.year, c.month)) {
    return std::nullopt;
  }
  if (c.hour > 23 || c.minute > 59 || c.second > 59) return std::nullopt;
  return c;
}

Calendar local_calendar(std::time_t time) {
  return emu::calendar_time(time);
}

Calendar calendar_of(const FileStamp& stamp) {
  int year = stamp.year >= 80 && stamp.year <= 99 ? 1900 + stamp.year : 2000 + stamp.year;
  return {year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second};
}

std::string stamp_text(const FileStamp& stamp) {
  return calendar_text(calendar_of(stamp));
}

std::string calendar_text(const Calendar& c) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return text;
}

std::string stamp_problem(const FileStamp& stamp) {
  const Calendar c = calendar_of(stamp);
  const char* what = nullptr;
  // Tested first, because calendar_of gives a plausible year for larger values too: 108 would
  // become 2108.
  if (stamp.year > 107) {
    what = "no year DOS keeps";
  } else if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > days_in(c.year, c.month)) {
    what = "no such date";
  } else if (c.hour > 23 || c.minute > 59 || c.second > 59) {
    what = "no such time";
  } else {
    return "";
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s: year %d, month %d, day %d, %d:%d:%d", what, c.year, c.month,
                c.day, c.hour, c.minute, c.second);
  return text;
}

}  // namespace qz5pack
