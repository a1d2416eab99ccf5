// Local calendar times to host times and back, in zones with daylight
// saving time given by rule, against the C library's own mktime.
#include "host_calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Puts a zone in place for one test and the one before back after it.
class Zone {
 public:
  explicit Zone(const char* rule) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~Zone() {
    if (before_) {
      setenv("TZ", before_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

 private:
  std::optional<std::string> before_;
};

std::time_t by_mktime(const emu::CalendarTime& local) {
  std::tm parts{};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

// Every half hour of a year: a time that exists comes back as it was, and
// as mktime gives it where it is there once; one the clocks skipped never
// comes back the same.
TEST(HostCalendar, EveryLocalTimeOfAYearAsTheCLibraryGivesIt) {
  for (const char* rule : {"EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3", "UTC0",
                           "<+0530>-5:30"}) {
    const Zone zone(rule);
    unsigned skipped = 0, twice = 0;
    for (std::time_t t = by_mktime({2025, 1, 1, 0, 0, 0}); t < by_mktime({2026, 1, 1, 0, 0, 0});
         t += 1800) {
      for (const std::time_t step : {std::time_t{0}, std::time_t{3600}}) {
        emu::CalendarTime local = emu::calendar_time(t);
        local.hour = (local.hour + static_cast<int>(step / 3600)) % 24;  // reaches the skipped hour
        const std::time_t expected = by_mktime(local);
        const std::time_t got = emu::host_time(local);
        const bool exists = emu::calendar_time(expected) == local;
        EXPECT_EQ(emu::calendar_time(got) == local, exists) << rule << " " << local.month << "/"
                                                            << local.day << " " << local.hour;
        if (!exists) {
          ++skipped;
        } else if (got != expected) {
          EXPECT_EQ(std::abs(got - expected), 3600) << rule;  // the other of a time seen twice
          ++twice;
        }
      }
    }
    const bool has_rules = std::string(rule).find(',') != std::string::npos;
    EXPECT_EQ(skipped > 0, has_rules) << rule;
    EXPECT_LE(twice, 4u) << rule;
  }
}

TEST(HostCalendar, DosDatesAtTheEndsOfTheirRange) {
  const Zone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  for (const emu::CalendarTime& local :
       {emu::CalendarTime{1980, 1, 1, 0, 0, 0}, emu::CalendarTime{2000, 2, 29, 12, 0, 0},
        emu::CalendarTime{2107, 12, 31, 23, 59, 58}}) {
    EXPECT_EQ(emu::host_time(local), by_mktime(local)) << local.year;
    EXPECT_EQ(emu::calendar_time(emu::host_time(local)), local) << local.year;
  }
}

}  // namespace
