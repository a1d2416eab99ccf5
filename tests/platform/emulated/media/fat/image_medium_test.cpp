// Diskette images as media of the emulated DOS: what a scan shows, what a
// read gives, that writes are refused, and that damaged images are told.
#include <gtest/gtest.h>

#include <cstring>

#include "media/fat/disk_image.h"
#include "media/fat/fat_geometry.h"
#include "image_support.h"
#include "platform/pc.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t R = DOS_ATTR_READ_ONLY, H = DOS_ATTR_HIDDEN, S = DOS_ATTR_SYSTEM,
                  D = DOS_ATTR_DIRECTORY, A = DOS_ATTR_ARCHIVE;

Bytes bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

// One entry as find first and next give it.
struct Seen {
  std::string name;
  uint32_t size;
  uint8_t attributes;
  When when;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << s.name << " " << s.size << " 0x" << std::hex << int{s.attributes} << std::dec << " "
             << s.when.year << "-" << s.when.month << "-" << s.when.day << " " << s.when.hour << ":"
             << s.when.minute << ":" << s.when.second;
}

std::vector<Seen> scan(emu::Machine& machine, const char* pattern, uint16_t attributes) {
  uint8_t area[43] = {};
  machine.files.set_dta(area);
  std::vector<Seen> seen;
  for (uint16_t status = machine.files.find_first(pattern, attributes); status == 0;
       status = machine.files.find_next()) {
    const uint16_t time = static_cast<uint16_t>(area[22] | area[23] << 8);
    const uint16_t date = static_cast<uint16_t>(area[24] | area[25] << 8);
    seen.push_back({reinterpret_cast<const char*>(area + 30),
                    static_cast<uint32_t>(area[26] | area[27] << 8 | area[28] << 16),
                    area[21],
                    {1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63,
                     (time & 31) * 2}});
  }
  return seen;
}

Bytes read_through_dos(emu::Machine& machine, const char* path) {
  uint16_t handle = 0;
  EXPECT_EQ(machine.files.open(path, 0, &handle), 0) << path;
  Bytes bytes;
  for (uint16_t moved = 1; moved != 0;) {
    EXPECT_EQ(machine.files.read(handle, 0x3000, 0, 0x1000, &moved), 0);
    const uint8_t* at = &machine.memory.at(0x3000, 0);
    bytes.insert(bytes.end(), at, at + moved);
  }
  machine.files.close(handle);
  return bytes;
}

emu::MachineConfig drive_a(const std::vector<fs::path>& media) {
  emu::MachineConfig config;
  config.drives['A'] = media;
  config.current_drive = 'A';
  return config;
}

const When JUNE_1989{1989, 6, 15, 14, 30, 46};
const When MARCH_1991{1991, 3, 1, 9, 0, 0};
const When MAY_2047{2047, 5, 5, 17, 45, 10};

class ImageMedium : public ::testing::Test {
 protected:
  void SetUp() override {
    make_image(image_, 720,
               {{"README.TXT", bytes_of("read me\r\n"), JUNE_1989, "+r"},
                {"IO.SYS", bytes_of("hidden system"), MARCH_1991, "+h +s"},
                {"SECRET.DAT", bytes_of("hidden"), MARCH_1991, "+h"},
                {"lower.txt", bytes_of("small letters"), MAY_2047, ""},
                {"Long File Name.txt", Bytes(3000, 'L'), JUNE_1989, "-a"},
                {"SUB/INNER.TXT", bytes_of("inside"), MAY_2047, "+r"}});
  }
  PrivateTemp temp_;
  TempDir dir_;
  fs::path image_ = dir_ / "disk.img";
};

TEST_F(ImageMedium, ScansShowNamesSizesDatesAndAttributesAsOnADiskette) {
  emu::Machine machine(drive_a({image_}));
  const std::vector<Seen> everything = scan(machine, "A:*.*", H | S | D);
  const std::vector<Seen> expected = {
      {"IO.SYS", 13, A | H | S, MARCH_1991}, {"LONGFI~1.TXT", 3000, 0, JUNE_1989},
      {"LOWER.TXT", 13, A, MAY_2047},        {"README.TXT", 9, A | R, JUNE_1989},
      {"SECRET.DAT", 6, A | H, MARCH_1991},
  };
  std::vector<Seen> files;
  for (const Seen& s : everything) {
    if (s.name == "SUB") {
      EXPECT_EQ(s.attributes, D);
    } else {
      files.push_back(s);
    }
  }
  EXPECT_EQ(files, expected);
  EXPECT_EQ(everything.size(), expected.size() + 1);  // and SUB

  // The installer's own search (attributes 0) passes the hidden ones by.
  std::vector<std::string> normal;
  for (const Seen& s : scan(machine, "A:*.*", 0)) normal.push_back(s.name);
  EXPECT_EQ(normal, (std::vector<std::string>{"LONGFI~1.TXT", "LOWER.TXT", "README.TXT"}));
  EXPECT_EQ(scan(machine, "A:\\SUB\\*.*", 0),
            (std::vector<Seen>{{"INNER.TXT", 6, A | R, MAY_2047}}));

  uint16_t attributes = 0;
  EXPECT_EQ(machine.files.get_attributes("A:\\IO.SYS", &attributes), 0);
  EXPECT_EQ(attributes, A | H | S);
}

TEST_F(ImageMedium, ReadsGiveTheFilesBytes) {
  emu::Machine machine(drive_a({image_}));
  EXPECT_EQ(read_through_dos(machine, "A:\\README.TXT"), bytes_of("read me\r\n"));
  EXPECT_EQ(read_through_dos(machine, "A:\\LONGFI~1.TXT"), Bytes(3000, 'L'));
  EXPECT_EQ(read_through_dos(machine, "A:\\SUB\\INNER.TXT"), bytes_of("inside"));
}

TEST_F(ImageMedium, EveryWriteGivesTheWriteProtectFailure) {
  const Bytes before = read_file(image_);
  emu::Machine machine(drive_a({image_}));
  machine.files.set_write_protected('A', 0, false);  // an image stays protected
  uint16_t handle = 0;
  EXPECT_EQ(machine.files.create("A:\\NEW.TXT", 0, &handle), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(machine.files.create("A:\\LOWER.TXT", 0, &handle), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(machine.files.make_dir("A:\\NEWDIR"), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(machine.files.set_attributes("A:\\LOWER.TXT", 0), DOS_ERR_WRITE_PROTECT);

  ASSERT_EQ(machine.files.open("A:\\LOWER.TXT", 2, &handle), 0);
  uint16_t moved = 0;
  EXPECT_EQ(machine.files.write(handle, 0x3000, 0, 4, &moved), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(machine.files.set_file_time(handle, 0, 0x21), DOS_ERR_WRITE_PROTECT);
  machine.files.close(handle);

  EXPECT_EQ(read_through_dos(machine, "A:\\LOWER.TXT"), bytes_of("small letters"));
  EXPECT_EQ(read_file(image_), before);
}

TEST_F(ImageMedium, ImagesAndFoldersTakeTurnsInOneDrive) {
  TempDir folder;
  write_file(folder / "FOLDER.TXT", std::string("from a folder"));
  emu::Machine machine(drive_a({image_, folder.path()}));
  auto names = [&] {
    std::vector<std::string> found;
    for (const Seen& s : scan(machine, "A:*.*", 0)) found.push_back(s.name);
    return found;
  };
  machine.files.insert_next_medium('A');
  EXPECT_EQ(names(), std::vector<std::string>{"FOLDER.TXT"});
  machine.files.insert_next_medium('A');
  EXPECT_EQ(names().size(), 3u);
}

// An image's files are kept in memory: nothing of them is on the host for a
// signal or an exec to leave behind.
TEST_F(ImageMedium, LeavesNoCopyOnTheHostWhileInTheDrive) {
  {
    emu::Machine machine(drive_a({image_, image_}));
    EXPECT_EQ(temp_.left_behind(), 0u);
    EXPECT_EQ(scan(machine, "A:*.*", 0).size(), 3u);
    EXPECT_EQ(temp_.left_behind(), 0u);
  }
  EXPECT_EQ(temp_.left_behind(), 0u);
}

TEST(DamagedImage, IsToldWhenItGoesIntoTheDrive) {
  PrivateTemp temp;
  TempDir dir;
  const fs::path good = dir / "good.img";
  make_image(good, 360, {{"A.TXT", Bytes(2000, 'a'), JUNE_1989, ""}});
  const Bytes whole = read_file(good);
  Bytes noise(whole.size());
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
  struct Case {
    const char* what;
    Bytes bytes;
    const char* told;
  } cases[] = {
      {"cut short", Bytes(whole.begin(), whole.begin() + 100000),
       "truncated: 100000 bytes of the 368640"},
      {"boot sector only", Bytes(whole.begin(), whole.begin() + 512), "truncated"},
      {"not even a sector", Bytes(whole.begin(), whole.begin() + 100), "too short"},
      {"no FAT at all", noise, "not a FAT diskette image"},
      {"a text", bytes_of(std::string(4096, 'x')), "not a FAT diskette image"},
      {"a hard disk's size", Bytes(4u << 20, 0), "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path image = dir / "damaged.img";
    write_file(image, c.bytes);
    try {
      emu::Machine machine(drive_a({good, image}));
      ADD_FAILURE() << "no error for " << c.what;
    } catch (const emu::DiskImageError& error) {
      EXPECT_NE(std::string(error.what()).find(image.string() + ": "), std::string::npos)
          << error.what();
      EXPECT_NE(std::string(error.what()).find(c.told), std::string::npos) << error.what();
    }
    EXPECT_EQ(temp.left_behind(), 0u);  // the good image's read-out is gone too
  }
}


// The smallest images that show each way a directory and its allocation
// can disagree, or a name can be unusable: mtools would read each without
// a word. Each is refused when it goes into the drive, naming the fault.
class DamagedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    make_image(good_, 360,
               {{"BIG.TXT", Bytes(6800, 'b'), JUNE_1989, ""},
                {"HELLO.TXT", bytes_of("hello"), JUNE_1989, ""},
                {"Long name.txt", bytes_of("long"), JUNE_1989, ""},
                {"SUB/IN.TXT", bytes_of("in"), JUNE_1989, ""}});
    bytes_ = read_file(good_);
    geometry_ = *emu::parse_boot_sector(bytes_.data(), bytes_.size());
  }
  size_t root() const {
    return (geometry_.reserved_sectors + geometry_.fat_count * geometry_.sectors_per_fat) *
           geometry_.bytes_per_sector;
  }
  // Where the root entry of an 11-character directory name starts.
  size_t entry(const std::string& name) const {
    for (size_t at = root(); at < root() + geometry_.root_entries * 32; at += 32) {
      if (std::string(bytes_.begin() + at, bytes_.begin() + at + 11) == name) return at;
    }
    ADD_FAILURE() << "no entry " << name;
    return root();
  }
  void put_word(Bytes& image, size_t at, uint32_t value, int bytes) const {
    for (int i = 0; i < bytes; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  // Every cluster of both FATs marked as the end of a chain.
  Bytes all_clusters_ending() const {
    Bytes image = bytes_;
    for (uint32_t copy = 0; copy < geometry_.fat_count; ++copy) {
      const size_t fat = (geometry_.reserved_sectors + copy * geometry_.sectors_per_fat) *
                         geometry_.bytes_per_sector;
      for (uint32_t cluster = 2; cluster < geometry_.data_clusters() + 2; ++cluster) {
        const size_t at = fat + cluster * 3 / 2;
        const uint32_t pair = image[at] | image[at + 1] << 8;
        const uint32_t ends = (cluster & 1) != 0 ? (pair & 0x000F) | 0xFFF0 : (pair & 0xF000) | 0x0FFF;
        put_word(image, at, ends, 2);
      }
    }
    return image;
  }
  Bytes renamed(const std::string& to) const {
    Bytes image = bytes_;
    std::copy(to.begin(), to.end(), image.begin() + entry("HELLO   TXT"));
    return image;
  }
  // The long name of LONGNA~1.TXT made "..".
  Bytes long_name_of_dots() const {
    Bytes image = bytes_;
    const size_t piece = entry("LONGNA~1TXT") - 32;
    EXPECT_EQ(image[piece + 11], 0x0F);
    const uint16_t chars[13] = {'.', '.', 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    const size_t places[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int i = 0; i < 13; ++i) put_word(image, piece + places[i], chars[i], 2);
    return image;
  }

  TempDir dir_;
  fs::path good_ = dir_ / "good.img";
  Bytes bytes_;
  emu::FatGeometry geometry_;
};

TEST_F(DamagedDirectory, IsRefusedNamingWhatIsWrong) {
  auto with_size = [&](uint32_t size) {
    Bytes image = bytes_;
    put_word(image, entry("BIG     TXT") + 28, size, 4);
    return image;
  };
  auto with_start = [&](uint32_t cluster) {
    Bytes image = bytes_;
    put_word(image, entry("BIG     TXT") + 26, cluster, 2);
    return image;
  };
  auto looping = [&] {  // HELLO.TXT's one cluster leads back to itself
    Bytes image = bytes_;
    const uint32_t cluster = image[entry("HELLO   TXT") + 26] | image[entry("HELLO   TXT") + 27] << 8;
    for (uint32_t copy = 0; copy < geometry_.fat_count; ++copy) {
      const size_t at = (geometry_.reserved_sectors + copy * geometry_.sectors_per_fat) *
                            geometry_.bytes_per_sector + cluster * 3 / 2;
      const uint32_t pair = image[at] | image[at + 1] << 8;
      put_word(image, at, (cluster & 1) != 0 ? (pair & 0x000F) | cluster << 4
                                             : (pair & 0xF000) | cluster, 2);
    }
    return std::pair{image, "\\HELLO.TXT: its cluster chain loops back to cluster " +
                                std::to_string(cluster)};
  };
  const auto [looping_image, looping_told] = looping();
  auto sub_entry = [&](size_t at, const std::string& raw, uint32_t start) {
    Bytes image = bytes_;
    const size_t sub = entry("SUB        ");
    const size_t data = root() + geometry_.root_entries * 32;
    const size_t inner = data + ((image[sub + 26] | image[sub + 27] << 8) - 2) * geometry_.cluster_bytes();
    std::copy(raw.begin(), raw.end(), image.begin() + inner + at);
    put_word(image, inner + at + 26, start, 2);
    return image;
  };
  const uint32_t sub_start = bytes_[entry("SUB        ") + 26] | bytes_[entry("SUB        ") + 27] << 8;
  auto first_fat_only = [&] {  // cluster 300 marked bad in the first FAT alone
    Bytes image = bytes_;
    const size_t at = geometry_.reserved_sectors * geometry_.bytes_per_sector + 300 * 3 / 2;
    put_word(image, at, (image[at] | image[at + 1] << 8) | 0x0FF7, 2);
    return image;
  };
  auto sub_with_size = [&] {
    Bytes image = bytes_;
    put_word(image, entry("SUB        ") + 28, 512, 4);
    return image;
  };
  auto small_fat = [&] {  // one FAT sector for 354 clusters of FAT12
    Bytes image = bytes_;
    put_word(image, 22, 1, 2);
    return image;
  };
  auto long_name_piece = [&](size_t byte, uint8_t value) {  // of LONGNA~1.TXT's piece
    Bytes image = bytes_;
    image[entry("LONGNA~1TXT") - 32 + byte] = value;
    return image;
  };
  auto long_name_left = [&] {  // LONGNA~1.TXT deleted as DOS deletes, its piece left
    Bytes image = bytes_;
    image[entry("LONGNA~1TXT")] = 0xE5;
    return image;
  };
  auto lost_cluster = [&] {  // a cluster in use by no file
    Bytes image = bytes_;
    const size_t fat = geometry_.reserved_sectors * geometry_.bytes_per_sector;
    for (uint32_t copy = 0; copy < geometry_.fat_count; ++copy) {
      const size_t at = fat + copy * geometry_.sectors_per_fat * geometry_.bytes_per_sector + 300 * 3 / 2;
      put_word(image, at, (image[at] | image[at + 1] << 8) | 0x0FFF, 2);
    }
    return image;
  };
  struct Case {
    const char* what;
    Bytes image;
    const char* told;
  } cases[] = {
      {"both FATs all 0xFFF", all_clusters_ending(),
       "\\BIG.TXT: the directory says 6800 bytes, its clusters hold 1024"},
      {"a size of 0xFFFFFFFF", with_size(0xFFFFFFFFU),
       "\\BIG.TXT: the directory says 4294967295 bytes, its clusters hold 7168"},
      {"a start cluster of 0", with_start(0),
       "\\BIG.TXT: the directory says 6800 bytes, but gives the file no clusters"},
      {"a chain longer than the size", with_size(100), "longer than its 100 bytes need"},
      {"a start past the last cluster", with_start(4000),
       "\\BIG.TXT: its cluster chain leads to cluster 4000, past the volume's last (355)"},
      {"a chain looping into itself", looping_image, looping_told.c_str()},
      {"a name of .", renamed(".          "), "a name DOS cannot use: \".\""},
      {"a name of ..", renamed("..         "), "a name DOS cannot use: \"..\""},
      {"a name of ..TXT", renamed("..      TXT"), "a name DOS cannot use: \"...TXT\""},
      {"a name with a colon", renamed("C:X        "), "a name DOS cannot use: \"C:X\""},
      {"a control character", renamed("H\x01LLO   TXT"),
       "a name DOS cannot use: \"H\\x01LLO.TXT\""},
      {"a blank name", renamed("           "), "a name DOS cannot use: \"\""},
      {"a device's name", renamed("CON     TXT"),
       "a name DOS cannot use: \"CON.TXT\" (a device's)"},
      {"a long name of ..", long_name_of_dots(),
       "\\LONGNA~1.TXT: its long name \"..\" is no name a file can have"},
      {"a long name's piece left by a deleted entry", long_name_left(),
       "\\: pieces of a long name belong to no entry"},
      {"a long name made for another name", long_name_piece(13, 0x5A),
       "\\LONGNA~1.TXT: its long name was made for another entry's name"},
      {"a lost cluster", lost_cluster(),
       "damaged: 1 cluster is taken in the FAT but held by no file or directory (the first is "
       "cluster 300)"},
      {"FAT copies that differ", first_fat_only(),
       "damaged: its FAT copies differ (copy 2 at byte 450 of the FAT)"},
      {"a FAT too small", small_fat(), "damaged: its FAT is too small for its"},
      {"a directory with a size", sub_with_size(), "\\SUB: a directory with a size (512)"},
      {"a wrong ..", sub_entry(32, "..         ", 5),
       "\\SUB: its \".\" and \"..\" entries are missing or wrong"},
      {"a . of another cluster", sub_entry(0, ".          ", sub_start + 1),
       "\\SUB: its \".\" and \"..\" entries are missing or wrong"},
      {"no .", sub_entry(0, "X          ", sub_start),
       "\\SUB: its \".\" and \"..\" entries are missing or wrong"},
  };
  emu::Machine(drive_a({good_}));  // the image they all come from is sound
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path image = dir_ / "damaged.img";
    write_file(image, c.image);
    try {
      emu::Machine machine(drive_a({good_, image}));
      ADD_FAILURE() << "no error for " << c.what;
    } catch (const emu::DiskImageError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(fs::absolute(image).string() + ": ", 0), 0u)
          << error.what();
      EXPECT_NE(std::string(error.what()).find(c.told), std::string::npos) << error.what();
    }
  }
}

// The volume's label kept in the root directory alone, as some programs
// leave it: a file system checker notes it, but no file would be installed wrong.
TEST_F(DamagedDirectory, ALabelInTheRootDirectoryAloneIsNoDamage) {
  Bytes image = bytes_;
  size_t free_slot = root();
  while (image[free_slot] != 0) free_slot += 32;
  const std::string label = "MYDISK     ";
  std::copy(label.begin(), label.end(), image.begin() + free_slot);
  image[free_slot + 11] = 0x08;  // a volume label
  write_file(dir_ / "labelled.img", image);
  emu::Machine machine(drive_a({dir_ / "labelled.img"}));
  EXPECT_EQ(machine.files.medium('A', 0).look_up({}, "HELLO.TXT").kind, emu::EntryKind::file);
}

}  // namespace
}  // namespace qz5test
