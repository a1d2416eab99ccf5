// DOS's date and time words and the host's clock, in local time.
#pragma once

#include <cstdint>
#include <ctime>

namespace emu::dosdate {

struct Words {
  uint16_t time;  // hour << 11 | minute << 5 | second / 2
  uint16_t date;  // (year - 1980) << 9 | month << 5 | day
};

// A host time as DOS records it; times outside 1980 to 2107 are held at
// the nearest end of that range.
Words from_host(std::time_t time);
std::time_t to_host(Words words);

}  // namespace emu::dosdate
