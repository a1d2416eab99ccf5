// The status line names the diskette that the next read puts in.
#include <gtest/gtest.h>

#include "status_line.h"

namespace {

TEST(StatusLine, NamesTheDisketteThatGoesInAtTheNextRead) {
  EXPECT_EQ(frontend::status_line({{'A', {"/x/disk1", "/x/disk2"}, 0, 1}}, 'A'),
            "A: diskette 1 of 2 (disk1), disk2 at the next read   F12: next diskette in A:");
  EXPECT_EQ(frontend::status_line({{'A', {"/x/disk1", "/x/disk2"}, 1, 0}}, 0),
            "A: diskette 2 of 2 (disk2), disk1 at the next read");
  EXPECT_EQ(frontend::status_line({{'A', {"/x/disk1", "/x/disk2"}, 0, std::nullopt}}, 'A'),
            "A: diskette 1 of 2 (disk1)   F12: next diskette in A:");
}

}  // namespace
