/*
 * Checks directory scans and file stamps against files planted on the host. A first find hands out
 * a pointer to an entry that lies inside the DOS transfer area, and each later step refreshes that
 * same entry in place. Date, time and attributes are unpacked into single fields, and
 * file_set_stamp packs a stamp again to write it to an open file. A caller that wants to keep an
 * entry's data must therefore copy it before the next step.
 */
#include "dosfile/dirscan.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstring>

#include "fixture.h"
#include "support/local_time.h"

namespace {

class DirScan : public DosFileTest {
 protected:
  // Gives a file a local date and time on the host.
  void date_file(const std::string& name, const qz5test::CalendarTime& when) const {
    // The access time is left alone and only the modification time is set, the one host_time reads
    // back. Descriptor 0 stands in for a directory and is ignored for an absolute path, so host()
    // has to give one.
    const timespec times[2] = {{0, UTIME_OMIT}, {qz5test::local_time(when), 0}};
    ASSERT_EQ(utimensat(0, host(name).c_str(), times, 0), 0);
  }
  qz5test::CalendarTime host_time(const std::string& name) const {
    struct stat info {};
    EXPECT_EQ(stat(host(name).c_str(), &info), 0);
    return emu::calendar_time(info.st_mtime);
  }
  // Gives a null pointer when nothing was found, so callers check the result before using it.
  DirEntry* find(const char* pattern, uint16_t attributes = 0) {
    DirEntry* entry = nullptr;
    EXPECT_EQ(dir_find_first(pattern, attributes, &entry), 0) << pattern;
    return entry;
  }
  // The update channel opens the file without changing its content, and the stamp is set while the
  // handle is open.
  void stamp(const std::string& name, const FileStamp& stamp) {
    FileChannel* channel = nullptr;
    ASSERT_EQ(channel_open_update('O', name.c_str(), &channel), 0);
    EXPECT_EQ(file_set_stamp(channel, &stamp), 0);
    channel_close_update(channel);
  }
};

TEST_F(DirScan, TheEntryLiesOverTheTransferAreasSizeAndName) {
  EXPECT_EQ(offsetof(DirEntry, name), 4u);
  // The name takes 13 bytes: 8 characters, a dot, 3 more and the zero. The stamp starts at 26 + 17
  // = 43, just behind the 43 bytes that DOS fills in, so a find does not overwrite it.
  EXPECT_EQ(offsetof(DirEntry, stamp), 17u);
  plant("SIZE.DAT", std::string(300, 's'));
  DirEntry* entry = find("C:*.*");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(uint32_t{entry->size}, 300u);  // a copy: the packed field is unaligned
  EXPECT_STREQ(entry->name, "SIZE.DAT");
  // DOS itself wrote those two fields: 26 bytes into the area it was given.
  const auto* area = reinterpret_cast<const uint8_t*>(entry) - 26;
  // The name begins at 26 + 4 = 30. The size is stored low byte first: 300 is 0x2C and 0x01, or 44
  // + 256.
  EXPECT_EQ(area[30], 'S');
  EXPECT_EQ(area[26] | (area[27] << 8), 300);
}

TEST_F(DirScan, UnpacksAFilesDateTimeAndAttributes) {
  plant("OLD.TXT", "x");
  date_file("OLD.TXT", {1989, 6, 15, 14, 30, 46});
  ASSERT_EQ(dos_set_attributes("OLD.TXT", DOS_ATTR_READ_ONLY | DOS_ATTR_ARCHIVE), 0);
  DirEntry* entry = find("*.*");
  ASSERT_NE(entry, nullptr);
  const FileStamp& s = entry->stamp;
  // A stamp is ordered hour, minute, second, month, day, year, unlike the host's year-first order.
  // The year counts from 1900 here, so 1989 is 89. The second is even because DOS keeps time in
  // steps of two seconds.
  EXPECT_EQ((std::vector<int>{s.hour, s.minute, s.second, s.month, s.day, s.year}),
            (std::vector<int>{14, 30, 46, 6, 15, 89}));
  EXPECT_EQ((std::vector<int>{entry->read_only, entry->hidden, entry->system, entry->volume_label,
                              entry->directory, entry->archive}),
            (std::vector<int>{1, 0, 0, 0, 0, 1}));

  plant("COPY.TXT", "y");
  // The stamp is passed straight out of the scan's entry, which holds because no other find has
  // run since.
  stamp("COPY.TXT", s);
  EXPECT_EQ(host_time("COPY.TXT"), (qz5test::CalendarTime{1989, 6, 15, 14, 30, 46}));
}

// Years from 2000 on are stored less 2000, earlier ones less 1900. On the way back, 80 to 99 mean
// the 1900s and other values are added to 2000. So 2005 and 2103 survive, while 2085 is stored as
// 85 and returns as 1985.
TEST_F(DirScan, YearsComeBackAsTheTwoDigitYearSays) {
  const struct {
    int year;
    int stored;
    int stamped_back;
  } cases[] = {{1980, 80, 1980}, {1999, 99, 1999},  {2005, 5, 2005},  {2079, 79, 2079},
               {2085, 85, 1985}, {2103, 103, 2103}, {2107, 107, 2107}};
  for (const auto& c : cases) {
    plant("YEAR.TXT", "x");
    date_file("YEAR.TXT", {c.year, 3, 4, 5, 6, 8});
    DirEntry* entry = find("YEAR.TXT");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->stamp.year, c.stored) << c.year;
    const FileStamp copy = entry->stamp;
    plant("BACK.TXT", "x");
    stamp("BACK.TXT", copy);
    EXPECT_EQ(host_time("BACK.TXT").year, c.stamped_back) << c.year;
  }
}

// DOS stores half the seconds in five bits: 59 becomes 29, which reads back as 58.
TEST_F(DirScan, AnOddSecondIsStampedAsTheEvenOneBelow) {
  plant("ODD.TXT", "x");
  stamp("ODD.TXT", FileStamp{23, 59, 59, 12, 31, 99});
  const qz5test::CalendarTime t = host_time("ODD.TXT");
  EXPECT_EQ(t.second, 58);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.year, 1999);
}

// Hidden files, system files and directories turn up only when their attribute is asked for, while
// a read-only file always matches.
TEST_F(DirScan, AttributesZeroFindsOnlyNormalAndReadOnlyFiles) {
  plant("HIDDEN.TXT", "h");
  plant("SYSTEM.TXT", "s");
  plant("LOCKED.TXT", "r");
  plant("PLAIN.TXT", "p");
  std::filesystem::create_directory(host("SUBDIR"));
  ASSERT_EQ(dos_set_attributes("HIDDEN.TXT", DOS_ATTR_HIDDEN), 0);
  ASSERT_EQ(dos_set_attributes("SYSTEM.TXT", DOS_ATTR_SYSTEM), 0);
  ASSERT_EQ(dos_set_attributes("LOCKED.TXT", DOS_ATTR_READ_ONLY), 0);
  std::vector<std::string> names;
  DirEntry* entry = find("C:*.*");
  ASSERT_NE(entry, nullptr);
  do {
    names.emplace_back(entry->name);
  } while (dir_find_next() == 0);
  EXPECT_EQ(names, (std::vector<std::string>{"LOCKED.TXT", "PLAIN.TXT"}));

  EXPECT_EQ(dir_find_first("C:*.*", DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN, &entry), 0);
  EXPECT_STREQ(entry->name, "HIDDEN.TXT");
  EXPECT_EQ(entry->hidden, 1);
  // The steps pass LOCKED.TXT and PLAIN.TXT and end at SUBDIR. SYSTEM.TXT is skipped, as its
  // attribute was not asked for.
  EXPECT_EQ(dir_find_next(), 0);
  EXPECT_EQ(dir_find_next(), 0);
  EXPECT_EQ(dir_find_next(), 0);
  EXPECT_STREQ(entry->name, "SUBDIR");
  EXPECT_EQ(entry->directory, 1);
}

// The failing step must not unpack again or clear anything: the caller may still be using the last
// file's entry when it learns that the scan is over.
TEST_F(DirScan, TheEndOfAScanLeavesTheLastEntryUnpacked) {
  plant("LAST.TXT", "x");
  date_file("LAST.TXT", {2005, 1, 2, 3, 4, 6});
  ASSERT_EQ(dos_set_attributes("LAST.TXT", DOS_ATTR_READ_ONLY), 0);
  DirEntry* entry = find("*.*");
  ASSERT_NE(entry, nullptr);
  const FileStamp before = entry->stamp;
  EXPECT_EQ(dir_find_next(), DOS_ERR_NO_MORE_FILES);
  EXPECT_EQ(std::memcmp(&entry->stamp, &before, sizeof before), 0);
  EXPECT_EQ(entry->read_only, 1);
  EXPECT_STREQ(entry->name, "LAST.TXT");
}

// The two failures differ: a directory that does not exist, and an existing one with no match.
// Neither may store a pointer, which the sentinel's address shows.
TEST_F(DirScan, AFailingFirstFindLeavesTheReferenceAlone) {
  DirEntry sentinel{};
  DirEntry* entry = &sentinel;
  EXPECT_EQ(dir_find_first("C:\\NODIR\\*.*", 0, &entry), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dir_find_first("C:*.*", 0, &entry), DOS_ERR_NO_MORE_FILES);
  EXPECT_EQ(entry, &sentinel);
}

TEST_F(DirScan, AScanSurvivesOtherFindsBetweenItsSteps) {
  plant("ONE.TXT", "1");
  plant("TWO.TXT", "2");
  std::filesystem::create_directory(host("SUB"));
  qz5test::write_file(host("SUB") / "INNER.DAT", "i");
  DirEntry* entry = find("C:*.TXT");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, "ONE.TXT");
  // 43 bytes is the full size of the record that a DOS find writes, so a smaller array would be
  // overrun.
  uint8_t other[43];
  dos_set_dta(other);  // someone else's scan in between
  ASSERT_EQ(dos_find_first("C:\\SUB\\*.*", 0), 0);
  // DOS continues the search whose record lies in the current transfer area. dir_find_next has to
  // select its own area again first, or it would carry on with the scan of SUB.
  EXPECT_EQ(dir_find_next(), 0);
  EXPECT_STREQ(entry->name, "TWO.TXT");
  EXPECT_EQ(dir_find_next(), DOS_ERR_NO_MORE_FILES);
}

}  // namespace
