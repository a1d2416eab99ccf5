/*
 * Packs a host time into DOS's two 16-bit words and unpacks them again through the local calendar;
 * an odd second is rounded down on the way.
 */
#include "dos/dos_dates.h"

#include "host_calendar.h"

namespace emu {

namespace dosdate {

Words from_host(std::time_t time) {
  const CalendarTime local = calendar_time(time);
  // Earlier times become midnight on 1 January 1980, date word 0x0021, because month and day count
  // from 1.
  if (local.year < 1980) return {0, (0 << 9) | (1 << 5) | 1};
  if (local.year > 2107) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  const auto time_word =
      static_cast<uint16_t>((local.hour << 11) | (local.minute << 5) | (local.second / 2));
  const auto date_word =
      static_cast<uint16_t>(((local.year - 1980) << 9) | (local.month << 5) | local.day);
  return {time_word, date_word};
}

std::time_t to_host(Words words) {
  return host_time({(words.date >> 9) + 1980, (words.date >> 5) & 0x0F, words.date & 0x1F,
                    words.time >> 11, (words.time >> 5) & 0x3F, (words.time & 0x1F) * 2});
}

}  // namespace dosdate

}  // namespace emu
