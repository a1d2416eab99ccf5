// A packed file's stamp: from text, from a host file's time, and as text.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "dosfile/dirscan.h"
#include "host_calendar.h"

namespace qz5pack {

using Calendar = emu::CalendarTime;

// The stamp of a local date and time, or the reason it has none: DOS
// keeps 1980 to 2107 only, and 2080 to 2099 would read back as 1980 to 1999.
// Odd seconds go down to the even one, as DOS keeps them.
std::optional<FileStamp> stamp_of(const Calendar& when, std::string* why);
// "YYYY-MM-DD HH:MM:SS" as a calendar date, or nullopt when it is not one.
std::optional<Calendar> parse_calendar(const std::string& text);
Calendar local_calendar(std::time_t time);
// The calendar date a stamp stands for, and as "YYYY-MM-DD HH:MM:SS".
Calendar calendar_of(const FileStamp& stamp);
std::string calendar_text(const Calendar& when);
std::string stamp_text(const FileStamp& stamp);
// Empty when a stamp names a date and time that a file can have, else why
// not, with its fields as numbers.
std::string stamp_problem(const FileStamp& stamp);

}  // namespace qz5pack
