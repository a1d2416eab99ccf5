// The media factory: what each kind of host path gives a drive, through
// the medium interface alone, and what it refuses.
#include "media/open_medium.h"

#include <gtest/gtest.h>

#include "image_support.h"
#include "media/fat/disk_image_tools.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

// Makes an 8 MiB FAT16 image: -C creates the file with 8192 blocks of 1024 bytes, and -s 1 gives
// clusters of one 512-byte sector. A failed ASSERT here leaves only this helper, and the calling
// test goes on.
void make_hard_disk(const fs::path& image) {
  const emu::mtools::Result made =
      emu::mtools::run({"mkfs.fat", "-C", "-F", "16", "-s", "1", image.string(), "8192"});
  ASSERT_EQ(made.status, 0) << made.err;
}

// The kind follows from what lies at the path: a folder gives a host medium for A as for C, an
// image one in memory. Only the hard-disk image reports its free space.
TEST(OpenMedium, EachKindOfPathGivesItsMedium) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  make_image(dir / "disk.img", 360, {{"A.TXT", Bytes{'a'}, {1990, 1, 2, 3, 4, 6}, ""}});
  make_hard_disk(dir / "hd.img");
  struct Case {
    char drive;
    fs::path path;
    bool in_memory, protect, limited;
  };
  const Case cases[] = {
      {'C', dir / "folder", false, false, false},
      {'A', dir / "folder", false, false, false},
      {'A', dir / "disk.img", true, true, false},
      {'C', dir / "hd.img", true, false, true},
      {'D', dir / "none", false, false, false},  // a folder not there yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.drive) + ": " + c.path.string());
    const std::shared_ptr<emu::Medium> medium = emu::open_medium(c.drive, c.path);
    ASSERT_NE(medium, nullptr);
    medium->ready();
    EXPECT_EQ(medium->in_memory(), c.in_memory);
    EXPECT_EQ(medium->write_protected(), c.protect);
    EXPECT_EQ(medium->free_bytes().has_value(), c.limited);
    if (c.limited) {
      // A lower bound well under the 8 MiB of the image, so the space taken by the file system's
      // own tables doesn't matter.
      EXPECT_GT(*medium->free_bytes(), 4000000u);
      // Room is counted in whole clusters, so a single byte costs 512.
      EXPECT_EQ(medium->room_for(1), *medium->room_for(0) + 512);  // one cluster more
    }
    medium->commit();  // nothing changed: nothing to do
  }
}

TEST(OpenMedium, RefusesWhatNoDriveCanUse) {
  TempDir dir;
  make_hard_disk(dir / "hd.img");
  write_file(dir / "short.img", Bytes(100, 0));
  // A second name for the same image: comparing the paths as text would not show that C and D
  // share it.
  fs::create_symlink(dir / "hd.img", dir / "link.img");
  struct Case {
    std::map<char, std::vector<fs::path>> drives;
    std::string says;
  };
  // The same 100-byte file is refused on A as a diskette and on C as a disk, so the drive letter
  // decides the wording.
  const std::vector<Case> cases = {
      {{{'A', {dir / "short.img"}}}, "too short for a diskette image"},
      {{{'C', {dir / "short.img"}}}, "too short for a disk image"},
      {{{'C', {dir / "hd.img"}}, {'D', {dir / "link.img"}}},
       "is drive C: already; one image can be one drive only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      emu::open_media(c.drives);
      // Reached only when nothing was thrown. An exception of another type isn't caught here and
      // fails the test as well.
      ADD_FAILURE() << "taken";
    } catch (const emu::DiskImageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

TEST(OpenMedium, OpensEveryDrivesMediaInOrder) {
  TempDir dir;
  for (const char* name : {"one", "two"}) fs::create_directory(dir / name);
  make_hard_disk(dir / "hd.img");
  // Drive A gets two media, and their place in the vector must follow the order of the paths
  // given.
  const emu::DriveMedia media =
      emu::open_media({{'A', {dir / "one", dir / "two"}}, {'C', {dir / "hd.img"}}});
  ASSERT_EQ(media.size(), 2u);
  ASSERT_EQ(media.at('A').size(), 2u);
  EXPECT_EQ(media.at('A')[1]->origin(), dir / "two");
  EXPECT_TRUE(media.at('C')[0]->in_memory());
}

}  // namespace
}  // namespace qz5test
