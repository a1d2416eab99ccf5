// The status line: which diskette is in, which one the next read puts in,
// within the screen's width.
#include "status_line.h"

#include <gtest/gtest.h>

namespace {

using frontend::DisketteDrive;

// The two numbers after the paths count from 0: the diskette in the drive, then the one the next
// read puts in. With 0 and 1 the line says "diskette 1 of 2" and announces disk2.
TEST(StatusLine, NamesTheDisketteThatGoesInAtTheNextRead) {
  EXPECT_EQ(frontend::status_line({{'A', {"/x/disk1", "/x/disk2"}, 0, 1}}, 'A'),
            "A: diskette 1 of 2 (disk1), disk2 at the next read   F12: next diskette in A:");
  // A 0 in place of the hot-key drive's letter leaves out the F12 part. The announced diskette may
  // also lie before the current one, here from index 1 back to 0.
  EXPECT_EQ(frontend::status_line({{'A', {"/x/disk1", "/x/disk2"}, 1, 0}}, 0),
            "A: diskette 2 of 2 (disk2), disk1 at the next read");
  // With no next diskette set, only the "at the next read" part goes; the F12 part depends on the
  // letter passed in.
  EXPECT_EQ(frontend::status_line({{'A', {"/x/disk1", "/x/disk2"}, 0, std::nullopt}}, 'A'),
            "A: diskette 1 of 2 (disk1)   F12: next diskette in A:");
}

// Each expected line shows how far the shortening had to go. In the second case the name comes
// down to the 8 characters of "firs~img", which makes the line exactly 80 long. In the third,
// names of 4 characters give 76, and the F12 part would need 27 more, so it is left out whole.
TEST(StatusLine, NamesAreShortenedBeforeTheLineIsCut) {
  const struct {
    const char* what;
    std::vector<DisketteDrive> drives;
    size_t width;
    std::string expected;
  } cases[] = {
      {"images: their common extension goes",
       {{'A', {"/x/disk1.img", "/x/disk2.img"}, 0, 1}},
       80,
       "A: diskette 1 of 2 (disk1), disk2 at the next read   F12: next diskette in A:"},
      {"extensions that differ stay, the longest name loses its middle",
       {{'A', {"/x/first-diskette.img", "/x/disk2"}, 0, 1}},
       80,
       "A: diskette 1 of 2 (firs~img), disk2 at the next read   F12: next diskette in A:"},
      {"two drives: whole parts go from the end",
       {{'A', {"/x/product-one.img", "/x/product-two.img"}, 0, 1},
        {'B', {"/y/spare.img"}, 0, std::nullopt}},
       80,
       "A: diskette 1 of 2 (pr~e), pr~o at the next read   B: diskette 1 of 1 (s~re)"},
      {"a drive read again whenever its path changes: its name is shortened too",
       {{'A', {"/dev/disk/by-id/usb-diskette-drive-of-the-lab-0:0"}, 0, std::nullopt,
         "12 entries, read at 18:03:12"}},
       80,
       "A: usb-dis~lab-0:0 holds 12 entries, read at 18:03:12   F12: next diskette in A:"},
      {"names as short as they get, a part longer than the line: it is cut",
       {{'A', {"/x/a1", "/x/a2"}, 0, 1}},
       30,
       "A: diskette 1 of 2 (a1), a2 at"},
  };
  for (const auto& c : cases) {
    const std::string line = frontend::status_line(c.drives, 'A', c.width);
    EXPECT_EQ(line, c.expected) << c.what;
    EXPECT_LE(line.size(), c.width) << c.what;
  }
}

// F12 is offered only where it changes what is in the drive.
TEST(StatusLine, TheHotKeyGoesToTheFirstDriveWithMoreThanOneDiskette) {
  // An expected 0 means that no drive gets the key. The last case has two paths in D: and still
  // expects 0, so the number of paths alone doesn't decide.
  const struct {
    const char* what;
    std::map<char, std::vector<std::filesystem::path>> drives;
    char expected;
  } cases[] = {
      {"two diskettes in A:", {{'A', {"/x/1", "/x/2"}}, {'C', {"/c"}}}, 'A'},
      {"A: before B:", {{'A', {"/x/1", "/x/2"}}, {'B', {"/y/1", "/y/2"}}}, 'A'},
      {"one path in A:, a set in B:", {{'A', {"/dev/sdb"}}, {'B', {"/y/1", "/y/2"}}}, 'B'},
      {"one path read again when it changes", {{'A', {"/dev/sdb"}}}, 0},
      {"hard disks only", {{'C', {"/c"}}, {'D', {"/d", "/e"}}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(frontend::hot_key_drive(c.drives), c.expected) << c.what;
}

}  // namespace
