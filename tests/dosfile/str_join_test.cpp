/*
 * Checks that str_join appends texts, up to a closing nullptr, to the terminated string already in
 * the buffer.
 */
#include "dosfile/str_join.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StrJoin, AppendsEachTextToTheDestination) {
  char buffer[40];
  buffer[0] = '\0';
  str_join(buffer, "A:", "*.*", nullptr);
  EXPECT_STREQ(buffer, "A:*.*");
  str_join(buffer, "", "\\", "", "SETUPQZ", nullptr);
  EXPECT_STREQ(buffer, "A:*.*\\SETUPQZ");
}

TEST(StrJoin, NoTextsLeaveTheDestinationAsItWas) {
  char buffer[8];
  // "C:" and its terminator fill bytes 0 to 2, so byte 3 shows a stray write.
  std::memset(buffer, 'x', sizeof buffer);
  std::strcpy(buffer, "C:");
  str_join(buffer, nullptr);
  EXPECT_STREQ(buffer, "C:");
  EXPECT_EQ(buffer[3], 'x');  // nothing written past the terminator
}
