// A medium in memory as a drive: the DOS services work on it as on a host
// folder, with nothing on the host, and a fixed one refuses every change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_calendar.h"
#include "machine.h"
#include "media/memory_medium.h"
#include "platform/pc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One byte per character and no closing zero, so "read me" gives 7 bytes, the size the scan
// expects.
Bytes bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

// One found entry. The defaulted comparison lets whole scans be compared at once, so the order of
// the entries counts too.
struct Seen {
  std::string name;
  uint8_t attributes;
  uint32_t size;
  uint16_t date;
  bool operator==(const Seen&) const = default;
};

// Runs a find-first and find-next search, decoding the 43-byte block DOS fills in the transfer
// area after each hit. The first nonzero result ends it, so an error and a search without matches
// both give an empty vector.
std::vector<Seen> scan(const char* pattern, uint16_t attributes) {
  uint8_t area[43] = {};
  dos_set_dta(area);
  std::vector<Seen> seen;
  for (uint16_t s = dos_find_first(pattern, attributes); s == 0; s = dos_find_next()) {
    // Offsets in the find block: attributes at 21, date at 24, size at 26, name at 30, with
    // numbers low byte first. For 15 June 1989 the bytes 0xCF and 0x12 give 0x12CF.
    seen.push_back({reinterpret_cast<const char*>(area + 30), area[21],
                    static_cast<uint32_t>(area[26] | area[27] << 8 | area[28] << 16 | area[29] << 24),
                    static_cast<uint16_t>(area[24] | area[25] << 8)});
  }
  return seen;
}

// The test keeps its own pointer to the medium the drive uses, so what the DOS calls write can be
// read straight from it with file_bytes.
TEST(MemoryMedium, CarriesTheDosServicesWithoutTheHost) {
  auto disk = std::make_shared<emu::MemoryMedium>("memory-c");
  const std::time_t june_1989 = emu::host_time({1989, 6, 15, 14, 30, 46});
  disk->put_file("README.TXT", bytes_of("read me"), june_1989, DOS_ATTR_READ_ONLY);
  // No directory is made for this file: putting it creates SUB, which the scan of the root then
  // shows.
  disk->put_file("SUB\\HIDDEN.DAT", bytes_of("h"), june_1989, DOS_ATTR_HIDDEN);
  emu::MachineConfig config;
  config.media['C'] = {disk};
  emu::Machine machine(config);
  // A DOS date word: years since 1980 from bit 9, month from bit 5, day below. 1989 gives 9, so
  // the word is 0x12CF.
  const uint16_t june_word = (9 << 9) | (6 << 5) | 15;

  // SUB was given no date and shows 0x21, month 1 and day 1 of year 0, that is 1 January 1980.
  EXPECT_EQ(scan("C:\\*.*", DOS_ATTR_DIRECTORY),
            (std::vector<Seen>{{"README.TXT", DOS_ATTR_READ_ONLY, 7, june_word},
                               {"SUB", DOS_ATTR_DIRECTORY, 0, 0x21}}));
  EXPECT_TRUE(scan("C:\\SUB\\*.*", 0).empty());  // hidden unless asked for
  EXPECT_EQ(scan("C:\\SUB\\*.*", DOS_ATTR_HIDDEN).size(), 1u);

  uint16_t handle = 0, moved = 0;
  EXPECT_EQ(dos_open("C:\\README.TXT", DOS_ACCESS_WRITE, &handle), DOS_ERR_ACCESS_DENIED);
  ASSERT_EQ(dos_make_dir("C:\\QZ5"), 0);
  ASSERT_EQ(dos_create("C:\\QZ5\\NEW.TXT", 0, &handle), 0);
  for (int i = 0; i < 5; ++i) far_write8(0x2000, static_cast<uint16_t>(i), "hello"[i]);
  ASSERT_EQ(dos_write(handle, 0x2000, 0, 5, &moved), 0);
  EXPECT_EQ(moved, 5);
  // Set while the handle is open; the scan after the close checks that closing keeps this date.
  ASSERT_EQ(dos_set_file_time(handle, 0, june_word), 0);
  ASSERT_EQ(dos_close(handle), 0);
  ASSERT_NE(disk->file_bytes("QZ5\\NEW.TXT"), nullptr);
  // The lower-case path must find the same file: names are matched without regard to case.
  EXPECT_EQ(*disk->file_bytes("qz5\\new.txt"), bytes_of("hello"));
  // Created with attributes 0, yet found with the archive bit, which a new file gets by itself.
  EXPECT_EQ(scan("C:\\QZ5\\NEW.TXT", 0),
            (std::vector<Seen>{{"NEW.TXT", DOS_ATTR_ARCHIVE, 5, june_word}}));

  ASSERT_EQ(dos_open("C:\\QZ5\\new.txt", DOS_ACCESS_READ, &handle), 0);
  // Asks for 100 bytes and gets the 5 there are, without an error; offset 4 then holds the last
  // letter of "hello".
  ASSERT_EQ(dos_read(handle, 0x3000, 0, 100, &moved), 0);
  EXPECT_EQ(moved, 5);
  EXPECT_EQ(far_read8(0x3000, 4), 'o');
  EXPECT_EQ(dos_close(handle), 0);
}

// Names in order whatever order they came, went and were renamed in,
// listed between the changes or not.
TEST(MemoryMedium, ListsADirectoryInNameOrder) {
  emu::MemoryMedium disk;
  using Names = std::vector<std::string>;
  // Returns a copy, so a listing in hand doesn't depend on later changes to the disk.
  auto listed = [&] { return *disk.list({}); };
  for (const char* name : {"B.TXT", "A.TXT", "D.TXT"}) disk.put_file(name, {});
  EXPECT_EQ(listed(), (Names{"A.TXT", "B.TXT", "D.TXT"}));
  // One name that belongs between those already listed and one that belongs after them.
  disk.put_file("C.TXT", {});
  disk.put_file("E.TXT", {});
  EXPECT_EQ(listed(), (Names{"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"}));
  ASSERT_EQ(disk.remove_file({}, "B.TXT"), 0);
  ASSERT_EQ(disk.rename({}, "A.TXT", {}, "F.TXT"), 0);
  EXPECT_EQ(listed(), (Names{"C.TXT", "D.TXT", "E.TXT", "F.TXT"}));
  // From C, D, E, F: B is added, D goes, and B becomes A, which leaves A, C, E, F.
  disk.put_file("B.TXT", {});  // out of order, then gone before a listing
  ASSERT_EQ(disk.remove_file({}, "D.TXT"), 0);
  ASSERT_EQ(disk.rename({}, "B.TXT", {}, "A.TXT"), 0);
  EXPECT_EQ(listed(), (Names{"A.TXT", "C.TXT", "E.TXT", "F.TXT"}));
}

TEST(MemoryMedium, AFixedOneStaysWriteProtected) {
  auto disk = std::make_shared<emu::MemoryMedium>("image.img", true);
  // The fixed medium still takes files put directly into it; the refusals below concern the DOS
  // services.
  disk->put_file("A.TXT", bytes_of("a"));
  emu::MachineConfig config;
  config.media['A'] = {disk};
  emu::Machine machine(config);
  // Lifting the drive's own protection must not help: the medium's is separate, and the three
  // changes still fail.
  machine.files.set_write_protected('A', 0, false);
  uint16_t handle = 0;
  EXPECT_EQ(dos_create("A:\\B.TXT", 0, &handle), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(dos_make_dir("A:\\SUB"), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(dos_set_attributes("A:\\A.TXT", 0), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(disk->file_bytes("B.TXT"), nullptr);
}

TEST(MemoryMedium, ADriveIsGivenOnlyOnce) {
  emu::MachineConfig config;
  config.drives['C'] = {"/tmp"};
  config.media['C'] = {std::make_shared<emu::MemoryMedium>()};
  // Both config entries name drive C, and the constructor throws rather than choosing one.
  EXPECT_THROW(emu::Machine machine(config), std::invalid_argument);
}

}  // namespace
