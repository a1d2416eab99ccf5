// Removals and renames on a hard-disk image: counted as the volume would
// count them, and made on it at the write-back in the run's order, with
// the written files landing where they now are; the image then passes the
// file system checker and reads back as DOS left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "image_support.h"
#include "machine.h"
#include "media/fat/disk_image.h"
#include "media/fat/disk_image_tools.h"
#include "media/fat/hard_disk_image.h"
#include "platform/pc.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

std::string tool(const std::vector<std::string>& argv) {
  const emu::mtools::Result result = emu::mtools::run(argv);
  EXPECT_EQ(result.status, 0) << argv.front() << ": " << result.err;
  return result.out;
}

// An 8 MB FAT16 image of one-sector clusters holding the files, with
// EMPTY as an empty directory.
void make_disk(const fs::path& image, const std::vector<std::pair<std::string, std::string>>& files,
               const fs::path& scratch) {
  tool({"mkfs.fat", "-C", "-F", "16", "-s", "1", image.string(), "8192"});
  tool({"mmd", "-i", image.string(), "::/EMPTY"});
  for (const auto& [path, text] : files) {
    for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
      emu::mtools::run({"mmd", "-i", image.string(), "::/" + path.substr(0, at)});
    }
    write_file(scratch / "file", text);
    tool({"mcopy", "-o", "-i", image.string(), (scratch / "file").string(), "::/" + path});
  }
}

class Pc {
 public:
  explicit Pc(const fs::path& image) : image_(emu::HardDiskImage::load(image)) {
    emu::MachineConfig config;
    config.media['C'] = {image_};
    machine_.emplace(config);
  }
  emu::DosFiles& dos() { return machine_->files; }
  emu::HardDiskImage& image() { return *image_; }
  void write(const char* path, const std::string& text) {
    uint16_t handle = 0;
    ASSERT_EQ(dos().create(path, 0, &handle), 0) << path;
    std::memcpy(machine_->memory.data() + 0x20000, text.data(), text.size());
    uint16_t moved = 0;
    EXPECT_EQ(dos().write(handle, 0x2000, 0, static_cast<uint16_t>(text.size()), &moved), 0);
    EXPECT_EQ(dos().close(handle), 0);
  }
  std::string read(const char* path) {
    uint16_t handle = 0;
    EXPECT_EQ(dos().open(path, 0, &handle), 0) << path;
    uint16_t moved = 0;
    EXPECT_EQ(dos().read(handle, 0x2000, 0, 0x1000, &moved), 0);
    dos().close(handle);
    return std::string(reinterpret_cast<const char*>(machine_->memory.data() + 0x20000), moved);
  }

 private:
  std::shared_ptr<emu::HardDiskImage> image_;
  std::optional<emu::Machine> machine_;
};

// Every path of the image, directories with a trailing slash, as mtools
// lists them.
std::set<std::string> listing(const fs::path& image) {
  std::istringstream lines(tool({"mdir", "-/", "-b", "-i", image.string(), "::/"}));
  std::set<std::string> paths;
  for (std::string line; std::getline(lines, line);) paths.insert(line.substr(2));  // after "::"
  return paths;
}

TEST(HardDiskImageRemoval, TheVolumeEndsAsDosLeftIt) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image,
            {{"OLD.TXT", "old"},
             {"GONE.TXT", "gone"},
             {"DIR/IN.TXT", "in"},
             {"DIR/DEEP/X.TXT", std::string(1500, 'x')},
             {"Long name file.txt", "long"}},
            dir.path());
  uint32_t free_at_end = 0;
  {
    Pc pc(image);
    emu::DosFiles& dos = pc.dos();
    const uint32_t free = pc.image().disk_space()->free_clusters;
    ASSERT_EQ(dos.remove_file("C:\\GONE.TXT"), 0);
    EXPECT_EQ(pc.image().disk_space()->free_clusters, free + 1);
    pc.write("C:\\GONE.TXT", "made again");  // a new file in the old one's place
    ASSERT_EQ(dos.rename("C:\\OLD.TXT", "C:\\DIR\\OLD.TXT"), 0);  // to another directory
    ASSERT_EQ(dos.rename("C:\\DIR", "C:\\FOLDER"), 0);            // with all it holds
    pc.write("C:\\FOLDER\\IN.TXT", "in, rewritten");
    ASSERT_EQ(dos.remove_dir("C:\\EMPTY"), 0);
    ASSERT_EQ(dos.make_dir("C:\\NEW"), 0);
    ASSERT_EQ(dos.rename("C:\\FOLDER\\DEEP\\X.TXT", "C:\\NEW\\X.TXT"), 0);  // into a new directory
    ASSERT_EQ(dos.remove_dir("C:\\FOLDER\\DEEP"), 0);
    pc.write("C:\\TEMP.TXT", "temp");
    ASSERT_EQ(dos.rename("C:\\TEMP.TXT", "C:\\NEW\\KEPT.TXT"), 0);  // a new file moved
    pc.write("C:\\SCRATCH.TMP", "scratch");
    ASSERT_EQ(dos.remove_file("C:\\SCRATCH.TMP"), 0);  // a new file gone
    ASSERT_EQ(dos.rename("C:\\LONGNA~1.TXT", "C:\\SHORT.TXT"), 0);
    ASSERT_EQ(dos.make_dir("C:\\WORK"), 0);
    pc.write("C:\\WORK\\F.TXT", "work");
    ASSERT_EQ(dos.rename("C:\\WORK", "C:\\DONE"), 0);  // a new directory renamed
    free_at_end = pc.image().disk_space()->free_clusters;
    pc.image().commit();
  }
  tool({"fsck.fat", "-n", image.string()});
  EXPECT_EQ(listing(image),
            (std::set<std::string>{"/DONE/", "/DONE/F.TXT", "/FOLDER/", "/FOLDER/IN.TXT",
                                   "/FOLDER/OLD.TXT", "/GONE.TXT", "/NEW/", "/NEW/KEPT.TXT",
                                   "/NEW/X.TXT", "/SHORT.TXT"}));
  EXPECT_EQ(tool({"mdir", "-i", image.string(), "::/"}).find("Long name"), std::string::npos);
  Pc again(image);
  EXPECT_EQ(again.read("C:\\GONE.TXT"), "made again");
  EXPECT_EQ(again.read("C:\\FOLDER\\OLD.TXT"), "old");
  EXPECT_EQ(again.read("C:\\FOLDER\\IN.TXT"), "in, rewritten");
  EXPECT_EQ(again.read("C:\\NEW\\X.TXT"), std::string(1500, 'x'));
  EXPECT_EQ(again.read("C:\\NEW\\KEPT.TXT"), "temp");
  EXPECT_EQ(again.read("C:\\SHORT.TXT"), "long");
  EXPECT_EQ(again.read("C:\\DONE\\F.TXT"), "work");
  // What the run counted free is what the volume has free.
  EXPECT_EQ(again.image().disk_space()->free_clusters, free_at_end);
}

// A file moved between directories keeps its date and read-only bit, as
// DOS's rename leaves them.
TEST(HardDiskImageRemoval, AMovedFileKeepsItsDateAndAttributes) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, {{"A.TXT", "a"}, {"SUB/B.TXT", "b"}}, dir.path());
  tool({"mattrib", "-i", image.string(), "+r", "-a", "::/A.TXT"});
  std::time_t modified = 0;
  {
    Pc pc(image);
    modified = pc.image().look_up({}, "A.TXT").modified;
    ASSERT_EQ(pc.dos().rename("C:\\A.TXT", "C:\\SUB\\A.TXT"), 0);
    pc.image().commit();
  }
  tool({"fsck.fat", "-n", image.string()});
  Pc again(image);
  const emu::EntryInfo moved = again.image().look_up({"SUB"}, "A.TXT");
  EXPECT_EQ(moved.attributes, DOS_ATTR_READ_ONLY);
  EXPECT_EQ(moved.modified, modified);
}

// The free-space figures are the volume's: its cluster size and count, and
// the free clusters that its FAT gives, less what the run wrote.
TEST(HardDiskImageRemoval, DiskSpaceIsTheVolumes) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, {{"A.TXT", std::string(3000, 'a')}}, dir.path());
  Pc pc(image);
  const emu::DiskSpace space = *pc.image().disk_space();
  EXPECT_EQ(space.sectors_per_cluster, 1u);
  EXPECT_EQ(space.bytes_per_sector, 512u);
  // mdir tells the free bytes as the volume's FAT has them.
  const std::string free_line = tool({"mdir", "-i", image.string(), "::/"});
  std::string digits;
  const size_t at = free_line.rfind("bytes free");
  for (size_t i = free_line.rfind('\n', at - 2) + 1; i < at; ++i) {
    if (std::isdigit(static_cast<unsigned char>(free_line[i]))) digits += free_line[i];
  }
  EXPECT_EQ(uint64_t{space.free_clusters} * 512, std::stoull(digits)) << free_line;
  EXPECT_GT(space.total_clusters, 16000u);
  EXPECT_LT(space.total_clusters, 16384u);
  pc.write("C:\\B.TXT", std::string(1025, 'b'));
  EXPECT_EQ(pc.image().disk_space()->free_clusters, space.free_clusters - 3);
}

// A diskette image is never changed: each change is refused as on a
// write-protected diskette, once the entry is known to be there.
TEST(HardDiskImageRemoval, ADisketteImageRefusesEveryChange) {
  TempDir dir;
  const fs::path image = dir / "a.img";
  make_image(image, 1440,
             {{"A.TXT", Bytes(600, 'a'), {1995, 6, 1, 12, 0, 0}, ""},
              {"SUB/B.TXT", Bytes(1, 'b'), {1995, 6, 1, 12, 0, 0}, ""}});
  emu::MachineConfig config;
  config.media['A'] = {emu::read_image(image)};
  emu::Machine machine(config);
  emu::DosFiles& dos = machine.files;
  EXPECT_EQ(dos.remove_file("A:\\A.TXT"), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(dos.remove_file("A:\\NONE.TXT"), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos.rename("A:\\A.TXT", "A:\\SUB\\A.TXT"), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(dos.remove_file("A:\\SUB\\B.TXT"), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(dos.remove_dir("A:\\SUB"), DOS_ERR_ACCESS_DENIED);  // not empty comes first
  EXPECT_EQ(machine.files.medium('A', 0).look_up({}, "A.TXT").kind, emu::EntryKind::file);
  // 1.44 MB: 2847 clusters of one sector, three of them taken by the files
  // and SUB.
  const std::optional<emu::DiskSpace> space = machine.files.medium('A', 0).disk_space();
  ASSERT_TRUE(space.has_value());
  EXPECT_EQ(space->sectors_per_cluster, 1u);
  EXPECT_EQ(space->bytes_per_sector, 512u);
  EXPECT_EQ(space->total_clusters, 2847u);
  EXPECT_EQ(space->free_clusters, 2847u - 4);
}

}  // namespace
}  // namespace qz5test
