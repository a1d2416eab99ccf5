/*
 * Checks how DOS attributes and file times map onto host files. Tests call the dos_ functions on
 * files below disk(), then read the host side with stat, the permission bits or stored(), which
 * gets the user.DOSATTRIB extended attribute. Some go the other way: the host side is changed
 * first and the DOS calls must report it. The last test converts times without a file.
 */
#include <sys/stat.h>
#include <sys/xattr.h>

#include "dos/dos_dates.h"
#include "dos_fixture.h"
#include "host_calendar.h"

namespace fs = std::filesystem;
using qz5test::write_file;

using DosAttributes = DosTest;

namespace {
// A missing attribute gives an empty string. getxattr adds no ending zero, so the string is built
// from the length it returns.
std::string stored(const fs::path& path) {
  char text[32] = {};
  const ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text);
  return n < 0 ? "" : std::string(text, static_cast<size_t>(n));
}
}  // namespace

TEST_F(DosAttributes, KeptInTheExtendedAttributeAndTheHostPermissions) {
  write_file(disk() / "FILE.TXT", "x");
  // 01h, 02h and 20h together make the 0x23 that is stored as text; read-only must also clear all
  // three host write bits.
  ASSERT_EQ(dos_set_attributes("FILE.TXT", DOS_ATTR_READ_ONLY | DOS_ATTR_HIDDEN | DOS_ATTR_ARCHIVE),
            0);
  EXPECT_EQ(stored(disk() / "FILE.TXT"), "0x23");
  EXPECT_EQ(fs::status(disk() / "FILE.TXT").permissions() & fs::perms::all &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);

  start({{'C', {disk()}}});  // another run sees the same
  uint16_t attributes = 0;
  ASSERT_EQ(dos_get_attributes("file.txt", &attributes), 0);
  EXPECT_EQ(attributes, DOS_ATTR_READ_ONLY | DOS_ATTR_HIDDEN | DOS_ATTR_ARCHIVE);

  ASSERT_EQ(dos_set_attributes("FILE.TXT", DOS_ATTR_SYSTEM), 0);
  EXPECT_EQ(stored(disk() / "FILE.TXT"), "0x04");
  EXPECT_NE(fs::status(disk() / "FILE.TXT").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

TEST_F(DosAttributes, HostFilesAndNewFilesStartAsDosWouldHaveThem) {
  write_file(disk() / "PLAIN.TXT", "x");
  write_file(disk() / "LOCKED.TXT", "x");
  // No attribute is stored here: the missing host write permission alone has to make the file
  // read-only for DOS.
  fs::permissions(disk() / "LOCKED.TXT", fs::perms::owner_read);
  fs::create_directory(disk() / "SUB");
  dos_close(create("NEW.TXT"));
  const struct {
    const char* name;
    uint16_t attributes;
  } cases[] = {{"PLAIN.TXT", 0},
               {"LOCKED.TXT", DOS_ATTR_READ_ONLY},
               {"SUB", DOS_ATTR_DIRECTORY},
               {"NEW.TXT", DOS_ATTR_ARCHIVE}};
  for (const auto& c : cases) {
    // FFFFh makes a call that stores nothing fail the comparison; 0 would pass for PLAIN.TXT.
    uint16_t attributes = 0xFFFF;
    EXPECT_EQ(dos_get_attributes(c.name, &attributes), 0) << c.name;
    EXPECT_EQ(attributes, c.attributes) << c.name;
  }
  uint16_t attributes = 0;
  EXPECT_EQ(dos_get_attributes("MISSING.TXT", &attributes), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos_get_attributes("C:\\NODIR\\X.TXT", &attributes), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_set_attributes("PLAIN.TXT", DOS_ATTR_VOLUME), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(dos_set_attributes("PLAIN.TXT", DOS_ATTR_DIRECTORY), DOS_ERR_ACCESS_DENIED);
}

// What another program stores in a file's attribute between two calls is
// what the next call goes by: a name asked shows it, and the close of a
// written file adds the archive mark to it rather than to what was there.
TEST_F(DosAttributes, AnotherProgramsChangeBetweenCallsIsWhatTheNextCallSees) {
  struct Case {
    const char* what;
    const char* theirs;  // stored by another program after the write
    uint16_t shown;      // then by 43h/00h
    const char* closed;  // stored once the handle is closed
  };
  // Each closed value is theirs with 20h, the archive bit, added: 0x02 becomes 0x22, 0x24 already
  // has it, and a removed attribute counts as 0.
  const Case cases[] = {{"archive cleared", "0x00", 0, "0x20"},
                        {"hidden, archive cleared", "0x02", DOS_ATTR_HIDDEN, "0x22"},
                        {"system and archive", "0x24", DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE, "0x24"},
                        {"removed", nullptr, 0, "0x20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path host = disk() / "MARKED.TXT";
    const uint16_t handle = create("MARKED.TXT");
    EXPECT_EQ(write_text(handle, "data"), 4);
    uint16_t attributes = 0;
    ASSERT_EQ(dos_get_attributes("MARKED.TXT", &attributes), 0);
    EXPECT_EQ(attributes, DOS_ATTR_ARCHIVE);
    if (c.theirs != nullptr) {
      // The length 4 leaves out the ending zero; every text in the table has four characters.
      ASSERT_EQ(setxattr(host.c_str(), "user.DOSATTRIB", c.theirs, 4, 0), 0);
    } else {
      ASSERT_EQ(removexattr(host.c_str(), "user.DOSATTRIB"), 0);
    }
    ASSERT_EQ(dos_get_attributes("MARKED.TXT", &attributes), 0);
    EXPECT_EQ(attributes, c.shown);
    EXPECT_EQ(write_text(handle, "more"), 4);
    ASSERT_EQ(dos_close(handle), 0);
    EXPECT_EQ(stored(host), c.closed);
    fs::remove(host);
  }
}

TEST_F(DosAttributes, FileTimeIsSetInLocalTimeAndSurvivesLaterWrites) {
  const uint16_t handle = create("STAMP.TXT");
  // 15 June 1989, 14:30:46
  const uint16_t time = (14 << 11) | (30 << 5) | 23;
  // Years count from 1980, so 9 is 1989; seconds are stored halved, so the 23 above is 46.
  const uint16_t date = (9 << 9) | (6 << 5) | 15;
  ASSERT_EQ(dos_set_file_time(handle, time, date), 0);
  // A write gives the host file a new time, yet the one set through the handle must still be there
  // after the close.
  write_text(handle, "late");
  ASSERT_EQ(dos_close(handle), 0);
  struct stat info {};
  ASSERT_EQ(stat((disk() / "STAMP.TXT").c_str(), &info), 0);
  const emu::CalendarTime local = emu::calendar_time(info.st_mtime);
  EXPECT_EQ(local.year, 1989);
  EXPECT_EQ(local.month, 6);
  EXPECT_EQ(local.day, 15);
  EXPECT_EQ(local.hour, 14);
  EXPECT_EQ(local.minute, 30);
  EXPECT_EQ(local.second, 46);
  const auto words = emu::dosdate::from_host(info.st_mtime);
  EXPECT_EQ(words.time, time);
  EXPECT_EQ(words.date, date);
  EXPECT_EQ(dos_set_file_time(99, time, date), DOS_ERR_BAD_HANDLE);
}

TEST_F(DosAttributes, HostTimesOutsideDosRangeAreHeldAtItsEnds) {
  // DOS dates begin on 1 January 1980, so a 1970 time becomes that day at midnight. The year has 7
  // bits, so 2150 is held at 1980 + 127 = 2107, 31 December.
  const auto first = emu::dosdate::from_host(emu::host_time({1970, 1, 2, 0, 0, 0}));
  EXPECT_EQ(first.date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(first.time, 0);
  EXPECT_EQ(emu::dosdate::from_host(emu::host_time({2150, 1, 1, 0, 0, 0})).date,
            (127 << 9) | (12 << 5) | 31);
}
