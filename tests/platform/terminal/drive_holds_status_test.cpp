// A drive given one path shows what it holds in place of a diskette count.
#include <gtest/gtest.h>

#include "status_line.h"

TEST(DriveHoldsStatus, ShowsThePathAndWhatWasReadFromIt) {
  EXPECT_EQ(frontend::status_line({{'A', {"/dev/sdb"}, 0, std::nullopt, "no diskette"}}, 'A'),
            "A: sdb holds no diskette   F12: next diskette in A:");
  EXPECT_EQ(frontend::status_line({{'A', {"/x/disk.imd"}, 0}}, 0), "A: diskette 1 of 1 (disk.imd)");
}
