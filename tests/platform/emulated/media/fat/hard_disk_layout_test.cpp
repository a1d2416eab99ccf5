// Where a hard-disk image's FAT volume lies, and the partition tables that
// would have it reach past its own partition or into another.
#include "media/fat/hard_disk_layout.h"

#include <gtest/gtest.h>

#include "media/fat/disk_image_tools.h"
#include "support/temp_dir.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kStart = 2048;  // the first partition's sector

struct Entry {
  uint8_t type;
  uint32_t start, sectors;
};

// A disk of a 16 MB FAT16 volume at kStart, with the partition entries.
void make_disk(const fs::path& image, const std::vector<Entry>& entries) {
  const fs::path volume = image.string() + ".volume";
  const emu::mtools::Result made =
      emu::mtools::run({"mkfs.fat", "-C", "-F", "16", volume.string(), "16384"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::vector<uint8_t> disk(kStart * 512, 0);
  const std::vector<uint8_t> bytes = read_file(volume);
  fs::remove(volume);
  disk.insert(disk.end(), bytes.begin(), bytes.end());
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* slot = disk.data() + 446 + i * 16;
    slot[4] = entries[i].type;
    for (int b = 0; b < 4; ++b) {
      slot[8 + b] = static_cast<uint8_t>(entries[i].start >> (8 * b));
      slot[12 + b] = static_cast<uint8_t>(entries[i].sectors >> (8 * b));
    }
  }
  disk[510] = 0x55;
  disk[511] = 0xAA;
  write_file(image, disk);
}

TEST(HardDiskLayout, AVolumeMustLieWithinItsPartitionAlone) {
  TempDir dir;
  const uint32_t whole = 16384 * 2;  // the volume's sectors
  struct Case {
    std::vector<Entry> entries;
    std::string problem;  // empty: the layout is found
  };
  const std::vector<Case> cases = {
      {{{0x06, kStart, whole}}, ""},
      {{{0x06, kStart, whole}, {0x83, kStart + whole, 100}}, ""},
      {{{0x06, kStart, whole / 2}},
       "partition 1: its FAT volume of 16777216 bytes is larger than the 8388608 bytes its "
       "partition table entry gives"},
      {{{0x06, kStart, whole}, {0x83, kStart + whole - 1, 100}}, "partition 1: it overlaps partition 2"},
      {{{0x83, 1, kStart}, {0x06, kStart, whole}}, "partition 2: it overlaps partition 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    make_disk(dir / "disk.img", c.entries);
    const auto found = emu::find_hard_disk_layout(dir / "disk.img");
    if (c.problem.empty()) {
      ASSERT_TRUE(std::holds_alternative<emu::HardDiskLayout>(found));
      EXPECT_EQ(std::get<emu::HardDiskLayout>(found).offset, uint64_t{kStart} * 512);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(found));
      EXPECT_EQ(std::get<std::string>(found), c.problem);
    }
  }
}

}  // namespace
}  // namespace qz5test
