/*
 * Tests the directory search of the emulated DOS, with files laid out through the host or through
 * DOS. A search begins with dos_find_first and goes on with dos_find_next; what they find is read
 * back as raw bytes from the transfer area last given to dos_set_dta. A search belongs to its
 * area, so that area must be the current one when the search goes on. Some tests replace the
 * machine, to give a drive several diskettes or a medium in memory, and then set the area again.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "dos_fixture.h"
#include "host_calendar.h"
#include "media/memory_medium.h"

namespace fs = std::filesystem;
using qz5test::write_file;

namespace {

class DosFind : public DosTest {
 protected:
  // The base must come first: it makes the machine that dos_set_dta speaks to. A test that starts
  // another machine has to set the area again.
  void SetUp() override {
    DosTest::SetUp();
    dos_set_dta(area);
  }
  // The name starts at byte 30 and is read up to its NUL.
  std::string found_name() const { return reinterpret_cast<const char*>(area + 30); }
  // Every name that a scan of pattern with these attributes finds, in order.
  std::vector<std::string> scan(const char* pattern, uint16_t attributes) {
    std::vector<std::string> names;
    // Any error ends the loop, so a search that fails at once gives an empty list, just like one
    // that finds nothing.
    for (uint16_t e = dos_find_first(pattern, attributes); e == 0; e = dos_find_next()) {
      names.push_back(found_name());
    }
    return names;
  }
  void make_file(const std::string& name, uint16_t attributes = 0) {
    write_file(disk() / name, name);
    if (attributes != 0) {
      // A failure here returns from this helper only; the test itself runs on.
      ASSERT_EQ(dos_set_attributes(name.c_str(), attributes), 0);
    }
  }

  // The fields before the name take 30 bytes, and the name takes 13: eight, a dot, three and the
  // NUL.
  uint8_t area[43] = {};
};

using Names = std::vector<std::string>;

TEST_F(DosFind, TheTransferAreaHasDosLayout) {
  // 70000 does not fit in 16 bits, so the upper half of the size field is tested too.
  write_file(disk() / "data.bin", std::string(70000, 'd'));
  ASSERT_EQ(dos_set_attributes("DATA.BIN", DOS_ATTR_READ_ONLY | DOS_ATTR_ARCHIVE), 0);
  const timespec times[2] = {{0, UTIME_OMIT}, {emu::host_time({2005, 3, 7, 9, 8, 31}), 0}};
  utimensat(AT_FDCWD, (disk() / "data.bin").c_str(), times, 0);

  // Filled with a value other than zero, so that a byte the search leaves alone is noticed.
  std::memset(area, 0xAA, sizeof area);
  ASSERT_EQ(dos_find_first("C:\\*.*", 0), 0);
  EXPECT_EQ(area[21], DOS_ATTR_READ_ONLY | DOS_ATTR_ARCHIVE);
  // The time is stored low byte first, with seconds in steps of two: 09:08:31 has 31 / 2 = 15,
  // which gives 0x490F.
  EXPECT_EQ(area[22] | (area[23] << 8), (9 << 11) | (8 << 5) | 15);
  // Years count from 1980: 2005 gives 25, and with month 3 and day 7 the word is 0x3267.
  EXPECT_EQ(area[24] | (area[25] << 8), (25 << 9) | (3 << 5) | 7);
  EXPECT_EQ(area[26] | (area[27] << 8) | (area[28] << 16) | (area[29] << 24), 70000);
  // All 13 bytes are compared: eight of name and five NULs, which must have replaced the fill.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area + 30), 13),
            std::string("DATA.BIN\0\0\0\0\0", 13));
}

TEST_F(DosFind, AttributeMatchingIsDoss) {
  make_file("NORMAL.TXT");
  make_file("ARCHIVE.TXT", DOS_ATTR_ARCHIVE);
  make_file("READONLY.TXT", DOS_ATTR_READ_ONLY);
  make_file("HIDDEN.TXT", DOS_ATTR_HIDDEN);
  make_file("SYSTEM.TXT", DOS_ATTR_SYSTEM);
  make_file("BOTH.TXT", DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM);
  fs::create_directory(disk() / "SUBDIR");
  // Hidden, system and directory bits in the mask add entries to the ordinary ones. A file needs
  // each such bit it carries: BOTH.TXT is missing under hidden or system alone and appears under
  // 0x16. Read-only and archive bits change nothing, and the volume bit alone finds no file at
  // all.
  const struct {
    uint16_t attributes;
    Names names;
  } cases[] = {
      {0, {"ARCHIVE.TXT", "NORMAL.TXT", "READONLY.TXT"}},
      {DOS_ATTR_READ_ONLY | DOS_ATTR_ARCHIVE, {"ARCHIVE.TXT", "NORMAL.TXT", "READONLY.TXT"}},
      {DOS_ATTR_HIDDEN, {"ARCHIVE.TXT", "HIDDEN.TXT", "NORMAL.TXT", "READONLY.TXT"}},
      {DOS_ATTR_SYSTEM, {"ARCHIVE.TXT", "NORMAL.TXT", "READONLY.TXT", "SYSTEM.TXT"}},
      {DOS_ATTR_DIRECTORY, {"ARCHIVE.TXT", "NORMAL.TXT", "READONLY.TXT", "SUBDIR"}},
      {0x16,
       {"ARCHIVE.TXT", "BOTH.TXT", "HIDDEN.TXT", "NORMAL.TXT", "READONLY.TXT", "SUBDIR",
        "SYSTEM.TXT"}},
      {DOS_ATTR_VOLUME, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan("*.*", c.attributes), c.names) << c.attributes;
}

TEST_F(DosFind, WildcardsHaveTheir83Meaning) {
  for (const char* name : {"NOEXT", "A.TXT", "ABC.TXT", "ABCD.TXT", "ABC.T", "LONGNAME.DOC"}) {
    make_file(name);
  }
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.*", {"A.TXT", "ABC.T", "ABC.TXT", "ABCD.TXT", "LONGNAME.DOC", "NOEXT"}},
      {"*", {"NOEXT"}},
      {"*.TXT", {"A.TXT", "ABC.TXT", "ABCD.TXT"}},
      {"a?c.*", {"ABC.T", "ABC.TXT"}},
      {"???.TXT", {"A.TXT", "ABC.TXT"}},
      {"A*.T?", {"ABC.T"}},
      {"AB*.*", {"ABC.T", "ABC.TXT", "ABCD.TXT"}},
      {"LONG*.DOC", {"LONGNAME.DOC"}},
      {"abc.txt", {"ABC.TXT"}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.pattern, 0), c.names) << c.pattern;
}

TEST_F(DosFind, HostNamesThatAreNot83AreNotSeen) {
  // Only ok.txt and Zed.Txt have the 8.3 form, and they are shown in capitals.
  for (const char* name : {"longer_name.txt", "two.dots.txt", "ext.long", "has space", "ok.txt",
                           "plus+.txt", "Zed.Txt"}) {
    write_file(disk() / name, "x");
  }
  EXPECT_EQ(scan("*.*", 0x16), (Names{"OK.TXT", "ZED.TXT"}));
  uint16_t handle = 0;
  // A long extension is not cut to three letters: ext.long cannot be reached as EXT.LON.
  EXPECT_EQ(dos_open("EXT.LON", DOS_ACCESS_READ, &handle), DOS_ERR_FILE_NOT_FOUND);
}

TEST_F(DosFind, ErrorsAreDoss) {
  make_file("ONLY.TXT");
  // The code depends on the pattern: wildcards that match nothing give no more files, a plain name
  // gives file not found, and a missing directory or drive gives path not found.
  EXPECT_EQ(dos_find_first("*.BAK", 0), DOS_ERR_NO_MORE_FILES);
  EXPECT_EQ(dos_find_first("MISSING.TXT", 0), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos_find_first("C:\\NODIR\\*.*", 0), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_find_first("Q:*.*", 0), DOS_ERR_PATH_NOT_FOUND);
  ASSERT_EQ(dos_find_first("*.*", 0), 0);
  EXPECT_EQ(dos_find_next(), DOS_ERR_NO_MORE_FILES);
  EXPECT_EQ(dos_find_next(), DOS_ERR_NO_MORE_FILES);
}

TEST_F(DosFind, DirectoryScansShowDotEntriesBelowTheRoot) {
  fs::create_directories(disk() / "SUB" / "INNER");
  write_file(disk() / "SUB" / "FILE.TXT", "x");
  // The dot entries count as directories, so they need the directory bit, and the root has none.
  EXPECT_EQ(scan("C:\\SUB\\*.*", DOS_ATTR_DIRECTORY), (Names{".", "..", "FILE.TXT", "INNER"}));
  EXPECT_EQ(scan("C:\\SUB\\*.*", 0), (Names{"FILE.TXT"}));
  EXPECT_EQ(scan("C:\\*.*", DOS_ATTR_DIRECTORY), (Names{"SUB"}));
}

TEST_F(DosFind, AScanGoesOnFromItsOwnAreaWhateverHappensBetween) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) make_file(name);
  fs::create_directory(disk() / "SUB");
  write_file(disk() / "SUB" / "X.DAT", "x");
  ASSERT_EQ(dos_find_first("*.TXT", 0), 0);
  EXPECT_EQ(found_name(), "A.TXT");

  // A second area carries a second search, while the first keeps its place after A.TXT.
  uint8_t other[43] = {};
  dos_set_dta(other);
  ASSERT_EQ(dos_find_first("SUB\\*.*", 0), 0);
  dos_close(create("D.TXT"));  // appears in the name order after the scan's place

  dos_set_dta(area);
  ASSERT_EQ(dos_find_next(), 0);
  EXPECT_EQ(found_name(), "B.TXT");
  dos_set_dta(other);
  // X.DAT was the only match in SUB, so this search is over although the other still runs.
  EXPECT_EQ(dos_find_next(), DOS_ERR_NO_MORE_FILES);
  dos_set_dta(area);
  EXPECT_EQ(scan("*.TXT", 0), (Names{"A.TXT", "B.TXT", "C.TXT", "D.TXT"}));
}

TEST_F(DosFind, EachScanAfterTheFirstInsertsTheNextDiskette) {
  const fs::path one = temp.path() / "disk1", two = temp.path() / "disk2";
  fs::create_directories(one);
  fs::create_directories(two);
  write_file(one / "FIRST.TXT", "1");
  write_file(two / "SECOND.TXT", "2");
  // Each folder listed for A is one diskette, in the order in which they are inserted.
  start({{'A', {one, two}}, {'C', {disk()}}});
  struct Changes : emu::MachineObserver {
    std::vector<std::pair<char, size_t>> list;
    void medium_changed(char drive, size_t medium) override { list.emplace_back(drive, medium); }
  } heard;
  emu::Observing observing(machine->observers, heard);
  const auto& changes = heard.list;
  dos_set_dta(area);

  EXPECT_EQ(scan("A:*.*", 0), (Names{"FIRST.TXT"}));
  EXPECT_EQ(scan("C:*.*", 0), Names{});  // other drives keep theirs
  EXPECT_EQ(machine->files.current_medium('A'), 0u);
  // Opening a file does not change the diskette, nor did the scan of C before it.
  EXPECT_EQ(read_text(open("A:FIRST.TXT"), 5), "1");
  EXPECT_EQ(scan("A:*.*", 0), (Names{"SECOND.TXT"}));
  EXPECT_EQ(machine->files.current_medium('A'), 1u);
  // Just one change is heard: the first scan of A found its diskette already in.
  EXPECT_EQ(changes, (std::vector<std::pair<char, size_t>>{{'A', 1}}));
  // After the last diskette comes the first again, here from 1 to 0.
  machine->files.insert_next_medium('A');
  EXPECT_EQ(machine->files.current_medium('A'), 0u);
}

TEST_F(DosFind, AScanEndsWhenItsDisketteIsTakenOut) {
  const fs::path one = temp.path() / "disk1", two = temp.path() / "disk2";
  fs::create_directories(one);
  fs::create_directories(two);
  write_file(one / "A.TXT", "1");
  write_file(one / "B.TXT", "1");
  write_file(two / "C.TXT", "2");
  start({{'A', {one, two}}});
  dos_set_dta(area);
  ASSERT_EQ(dos_find_first("A:*.*", 0), 0);
  // B.TXT has not been found yet, but the search neither returns it nor goes on to C.TXT on the
  // new diskette.
  machine->files.insert_next_medium('A');
  EXPECT_EQ(dos_find_next(), DOS_ERR_NO_MORE_FILES);
}

// A host folder may hold more names than 16 bits count: a scan still
// finds each once and ends.
TEST_F(DosFind, AScanPastSixtyFiveThousandEntriesFindsEachOnceAndEnds) {
  // Four more than 65536, so a place kept in 16 bits would come round to entries already found.
  constexpr uint32_t files = 65540;
  auto medium = std::make_shared<emu::MemoryMedium>();
  for (uint32_t i = 0; i < files; ++i) medium->put_file("F" + std::to_string(i) + ".DAT", {});
  machine.reset();
  emu::MachineConfig config;
  config.media['C'] = {medium};
  machine = std::make_unique<emu::Machine>(config);
  dos_set_dta(area);
  uint32_t found = 0;
  std::string last;
  uint16_t error = dos_find_first("C:*.DAT", 0);
  // The bound stops a search that repeats itself: after 65541 names the error is still 0 and the
  // checks below fail, instead of the test running forever.
  for (; error == 0 && found <= files; error = dos_find_next()) {
    ++found;
    last = found_name();
  }
  EXPECT_EQ(error, DOS_ERR_NO_MORE_FILES);
  EXPECT_EQ(found, files);
  EXPECT_EQ(last, "F9999.DAT");  // the last in name order
}

}  // namespace
