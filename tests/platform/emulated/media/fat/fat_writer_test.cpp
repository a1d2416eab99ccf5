// Our own FAT writer on volumes that mkfs.fat made: what it leaves must
// pass fsck.fat -n, list in mtools as written, and read back whole.
#include "media/fat/fat_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "image_support.h"
#include "media/fat/disk_image_tools.h"
#include "media/fat/fat_volume.h"
#include "media/memory_medium.h"
#include "platform/pc.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t R = DOS_ATTR_READ_ONLY, H = DOS_ATTR_HIDDEN, S = DOS_ATTR_SYSTEM,
                  A = DOS_ATTR_ARCHIVE;
// The seconds are even because a FAT entry stores its time in steps of two seconds; an odd value
// could not read back equal to kWhen.
const When kWhen{2026, 12, 24, 12, 24, 30};

// Runs a command-line tool and returns its standard output. A wrong exit status fails the test
// with the tool's messages but does not stop it, so callers go on with whatever output there was.
std::string tool(const std::vector<std::string>& argv, int status = 0) {
  const emu::mtools::Result result = emu::mtools::run(argv);
  EXPECT_EQ(result.status, status) << argv.front() << ": " << result.out << result.err;
  return result.out;
}

// Test content that shows up misplaced clusters. The i * 7 term alone repeats every 256 bytes, so
// every sector would look the same; i / 251 shifts it as the file goes on. With seed 1, byte 0 is
// 13, byte 256 is 14 and byte 512 is 15. The seed sets one file's bytes apart from another's.
Bytes pattern(size_t size, unsigned seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed * 13 + i / 251);
  return bytes;
}

// A volume made by mkfs.fat, open for the writer, and what it holds read
// back by our reader.
class Volume {
 public:
  Volume(const fs::path& image, const char* fat_bits, unsigned kb, unsigned root_entries = 512)
      : image_(image) {
    // mkfs.fat -C will not create a file that exists, and a test may use the same image path for
    // several volumes in turn.
    fs::remove(image);
    // One sector to a cluster, so the tests can count clusters as sizes divided by 512, rounded
    // up.
    tool({"mkfs.fat", "-C", "-F", fat_bits, "-s", "1", "-r", std::to_string(root_entries),
          image.string(), std::to_string(kb)});
  }
  // One that the test made otherwise.
  explicit Volume(const fs::path& image) : image_(image) {}
  // Runs the changes on the volume and ends them with finish().
  void change(const std::function<void(emu::FatWriter&)>& changes) {
    const int fd = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const Bytes boot = read_file(image_);
    // The geometry comes from the image's own boot sector, so the writer works from what mkfs.fat
    // or make_image laid down and not from the numbers the test asked for.
    const auto geometry = emu::parse_boot_sector(boot.data(), boot.size());
    ASSERT_TRUE(geometry.has_value());
    emu::FatWriter writer(fd, 0, *geometry);
    changes(writer);
    writer.finish();
    ::close(fd);
  }
  // The volume passes the checker and reads back into memory.
  std::shared_ptr<emu::MemoryMedium> checked() {
    // With -n the checker changes nothing, so the bytes read next are as the writer left them. A
    // volume it finds fault with gives a nonzero status, which fails in tool().
    tool({"fsck.fat", "-n", image_.string()});
    const Bytes bytes = read_file(image_);
    auto medium = std::make_shared<emu::MemoryMedium>(image_, false);
    const auto geometry = emu::parse_boot_sector(bytes.data(), bytes.size());
    EXPECT_EQ(emu::read_fat_volume(bytes, *geometry, *medium), "");
    return medium;
  }
  // The -a switch makes mdir list hidden entries too.
  std::string listing(const std::string& dir) {
    return tool({"mdir", "-a", "-i", image_.string(), dir});
  }
  uint32_t free_clusters() const { return space().clusters_free; }
  uint32_t root_entries_used() const { return space().root_entries_used; }

 private:
  // Reads the image file afresh at each call, so the counts are those on disk. Take them before or
  // after change(), not within it, where the writer has not yet finished.
  emu::FatSpace space() const {
    const Bytes bytes = read_file(image_);
    return emu::fat_space(bytes, *emu::parse_boot_sector(bytes.data(), bytes.size()));
  }
  fs::path image_;
};

// A file to write and, equally, what must be read back: the attributes are compared exactly, so a
// bit that the writer added or lost would show.
struct Written {
  emu::MediumPath path;
  Bytes bytes;
  uint8_t attributes;
};

// Each case writes files (making their directories first) into a fresh
// volume; every file must read back with its bytes, date and attributes.
TEST(FatWriter, WrittenFilesReadBackWholeAndPassTheChecker) {
  struct Case {
    const char* name;
    const char* fat_bits;
    unsigned kb;
    std::vector<emu::MediumPath> directories;
    std::vector<Written> files;
  };
  std::vector<Written> many;
  for (unsigned i = 0; i < 300; ++i) {  // 300 entries: the directory grows 19 times
    char name[13];
    std::snprintf(name, sizeof name, "F%04u.DAT", i);
    // Sizes run from 100 to 399 bytes, so each file takes one cluster and the load falls on the
    // directory's growth.
    many.push_back({{"MANY", name}, pattern(100 + i, i), A});
  }
  // Directories are made in the order listed, so a parent stands before its children. The long
  // chains spread over many FAT sectors: 400 KB is 800 clusters, or 1200 bytes of 12-bit entries,
  // some of which straddle a sector boundary; 3 MB is 6144 clusters, or 12288 bytes of 16-bit
  // ones.
  const std::vector<Case> cases = {
      {"subdirectories, FAT12", "12", 1440, {{"APP"}, {"APP", "DATA"}, {"APP", "DATA", "DEEP"}},
       {{{"APP", "DATA", "DEEP", "NEW.BIN"}, pattern(5000, 1), A},
        {{"APP", "README.TXT"}, pattern(10, 2), A},
        {{"ROOT.TXT"}, pattern(1, 3), A},
        {{"EMPTY.TXT"}, {}, A}}},
      {"attributes, FAT16", "16", 8192, {{"SYS"}},
       {{{"SYS", "RO.TXT"}, pattern(600, 4), R | A},
        {{"SYS", "HIDDEN.SYS"}, pattern(700, 5), H | S},
        {{"PLAIN.TXT"}, pattern(3, 6), 0}}},
      {"a long chain, FAT12", "12", 1440, {}, {{{"BIG.BIN"}, pattern(400 * 1024, 7), A}}},
      {"a long chain, FAT16", "16", 8192, {}, {{{"BIG.BIN"}, pattern(3 * 1024 * 1024, 8), A}}},
      {"many files, FAT16", "16", 8192, {{"MANY"}}, many},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Volume volume(dir / "v.img", c.fat_bits, c.kb);
    volume.change([&](emu::FatWriter& writer) {
      for (const emu::MediumPath& made : c.directories) writer.make_directory(made, local_time(kWhen), 0);
      for (const Written& file : c.files) {
        writer.write_file(file.path, file.bytes, local_time(kWhen), file.attributes);
      }
    });
    const auto medium = volume.checked();
    for (const Written& file : c.files) {
      // look_up() takes the directory and the name apart; for a file in the root the parent is
      // empty.
      const emu::MediumPath parent(file.path.begin(), file.path.end() - 1);
      const emu::EntryInfo entry = medium->look_up(parent, file.path.back());
      // file_bytes() takes one string with backslashes, such as APP\README.TXT.
      std::string dos;
      for (const std::string& part : file.path) dos += (dos.empty() ? "" : "\\") + part;
      ASSERT_NE(medium->file_bytes(dos), nullptr) << dos;
      EXPECT_EQ(*medium->file_bytes(dos), file.bytes) << dos;
      EXPECT_EQ(entry.attributes, file.attributes) << dos;
      EXPECT_EQ(when_of(entry.modified), kWhen) << dos;
    }
    for (const emu::MediumPath& made : c.directories) {
      const emu::MediumPath parent(made.begin(), made.end() - 1);
      EXPECT_EQ(medium->look_up(parent, made.back()).kind, emu::EntryKind::directory);
    }
  }
}

// Files the volume had: rewritten in place of their old clusters (shorter,
// longer, emptied), their long names kept; attributes set alone.
TEST(FatWriter, RewritesFilesTheVolumeHadAndKeepsTheirLongNames) {
  TempDir dir;
  // In 512-byte clusters the first three files hold 6, 4 and 3. The rewrite to 9000 bytes needs
  // 18, emptying MIDDLE.BIN gives up its 4, and NEW.BIN needs 3.
  make_image(dir / "v.img", 1440,
             {{"Long file name.text", pattern(3000, 1), kWhen, ""},
              {"MIDDLE.BIN", pattern(2000, 2), kWhen, ""},
              {"LAST.BIN", pattern(1500, 3), kWhen, "+h"},
              {"SUB/KEEP.TXT", pattern(10, 4), kWhen, ""}});
  Volume volume(dir / "v.img");
  volume.change([&](emu::FatWriter& writer) {
    // The writer is given the short name, the one DOS sees; the long name must survive although it
    // is never passed.
    writer.write_file({"LONGFI~1.TEX"}, pattern(9000, 5), local_time(kWhen), A);  // longer
    writer.write_file({"MIDDLE.BIN"}, {}, local_time(kWhen), A);                  // emptied
    writer.write_file({"NEW.BIN"}, pattern(1200, 6), local_time(kWhen), A);      // into the gap
    // The new attributes replace the old ones: LAST.BIN was hidden and must end as read-only
    // alone.
    writer.set_attributes({"LAST.BIN"}, R);
    writer.set_attributes({"SUB"}, H);
  });
  const auto medium = volume.checked();
  EXPECT_EQ(*medium->file_bytes("LONGFI~1.TEX"), pattern(9000, 5));
  EXPECT_EQ(medium->file_bytes("MIDDLE.BIN")->size(), 0u);
  EXPECT_EQ(*medium->file_bytes("NEW.BIN"), pattern(1200, 6));
  EXPECT_EQ(*medium->file_bytes("LAST.BIN"), pattern(1500, 3));
  EXPECT_EQ(medium->look_up({}, "LAST.BIN").attributes, R);
  EXPECT_EQ(medium->look_up({}, "SUB").attributes, H);
  // Setting attributes on SUB must not clear the bit that marks it as a directory, or KEEP.TXT
  // below would be out of reach.
  EXPECT_EQ(medium->look_up({}, "SUB").kind, emu::EntryKind::directory);
  EXPECT_EQ(*medium->file_bytes("SUB\\KEEP.TXT"), pattern(10, 4));
  const std::string root = volume.listing("::/");
  EXPECT_NE(root.find("LONGFI~1 TEX      9000 2026-12-24  12:24  Long file name.text"),
            std::string::npos)
      << root;
}

// Removed and renamed entries: their clusters freed, their long names gone,
// a directory taking its entries with it.
TEST(FatWriter, RemovesAndRenamesEntries) {
  TempDir dir;
  make_image(dir / "v.img", 1440,
             {{"Long file name.text", pattern(3000, 1), kWhen, ""},
              {"GONE.TXT", pattern(5000, 2), kWhen, ""},
              {"MOVE.TXT", pattern(700, 3), kWhen, "+r"},
              {"OLD/IN.TXT", pattern(20, 4), kWhen, ""},
              {"EMPTY/X.TXT", pattern(1, 5), kWhen, ""},
              {"TO/STAY.TXT", pattern(2, 6), kWhen, ""}});
  Volume volume(dir / "v.img");
  // Taken before any change, as the base for the cluster count at the end.
  const uint32_t free_before = volume.free_clusters();
  volume.change([&](emu::FatWriter& writer) {
    writer.remove({"GONE.TXT"});
    // The file goes before its directory, so EMPTY holds nothing when it is removed in turn.
    writer.remove({"EMPTY", "X.TXT"});
    writer.remove({"EMPTY"});
    writer.rename({"LONGFI~1.TEX"}, {"SHORT.TXT"});
    writer.rename({"MOVE.TXT"}, {"TO", "MOVED.TXT"});
    writer.rename({"OLD"}, {"NEW"});
    // Written through the new name within the same batch, so the rename must already hold before
    // finish(). The entry fits in the directory's one cluster, which has room for 16.
    writer.write_file({"NEW", "ADDED.TXT"}, pattern(30, 7), local_time(kWhen), A);
  });
  const auto medium = volume.checked();
  EXPECT_EQ(medium->look_up({}, "GONE.TXT").kind, emu::EntryKind::none);
  EXPECT_EQ(medium->look_up({}, "EMPTY").kind, emu::EntryKind::none);
  EXPECT_EQ(medium->look_up({}, "OLD").kind, emu::EntryKind::none);
  EXPECT_EQ(*medium->file_bytes("SHORT.TXT"), pattern(3000, 1));
  EXPECT_EQ(*medium->file_bytes("TO\\MOVED.TXT"), pattern(700, 3));
  // The read-only bit set by make_image and the archive bit both go along with the move.
  EXPECT_EQ(medium->look_up({"TO"}, "MOVED.TXT").attributes, R | A);
  EXPECT_EQ(*medium->file_bytes("NEW\\IN.TXT"), pattern(20, 4));
  EXPECT_EQ(*medium->file_bytes("NEW\\ADDED.TXT"), pattern(30, 7));
  const std::string root = volume.listing("::/");
  EXPECT_EQ(root.find("Long file name.text"), std::string::npos) << root;
  // GONE.TXT's 10 clusters, X.TXT's and EMPTY's are free; ADDED.TXT took one.
  EXPECT_EQ(volume.free_clusters(), free_before + 11);
}

// What does not fit, or is not there, is refused; up to the last cluster,
// every one is taken.
TEST(FatWriter, FillsTheVolumeToItsLastClusterAndRefusesWhatDoesNotFit) {
  TempDir dir;
  // Small on both counts, 200 KB and 16 root entries, so that clusters and root slots can each be
  // used up.
  Volume volume(dir / "v.img", "12", 200, 16);
  const uint32_t room = volume.free_clusters() * 512;
  const unsigned slots = 16 - volume.root_entries_used();
  ASSERT_GT(slots, 3u);
  volume.change([&](emu::FatWriter& writer) {
    // Leaves exactly one cluster free, which LAST.BIN then fills to its last byte.
    writer.write_file({"ALL.BIN"}, pattern(room - 512, 1), local_time(kWhen), A);
    writer.write_file({"LAST.BIN"}, pattern(512, 2), local_time(kWhen), A);
    EXPECT_THROW(writer.write_file({"MORE.BIN"}, pattern(1, 3), local_time(kWhen), A),
                 emu::ImageWriteError);
    // Root slots are still free here; the directory is refused because it needs a cluster for its
    // own entries.
    EXPECT_THROW(writer.make_directory({"DIR"}, local_time(kWhen), 0), emu::ImageWriteError);
    // Empty files take a slot but no cluster. Counting starts at 2 for ALL.BIN and LAST.BIN; with
    // 16 slots that makes E2 to E15. The loop would run out early if the refused MORE.BIN or DIR
    // had kept a slot.
    for (unsigned i = 2; i < slots; ++i) {
      writer.write_file({"E" + std::to_string(i) + ".TXT"}, {}, local_time(kWhen), A);
    }
    // An empty file needs no cluster, so only the full root, which cannot grow on FAT12, can
    // refuse it.
    EXPECT_THROW(writer.write_file({"FULL.TXT"}, {}, local_time(kWhen), A), emu::ImageWriteError);
    EXPECT_THROW(writer.set_attributes({"NONE.TXT"}, R), emu::ImageWriteError);
    EXPECT_THROW(writer.remove({"NONE", "X.TXT"}), emu::ImageWriteError);
  });
  // The refusals came in the same batch as the good writes, so the checker also shows that they
  // left nothing half made behind.
  const auto medium = volume.checked();
  EXPECT_EQ(volume.free_clusters(), 0u);
  EXPECT_EQ(*medium->file_bytes("LAST.BIN"), pattern(512, 2));
  EXPECT_EQ(medium->look_up({}, "E" + std::to_string(slots - 1) + ".TXT").kind, emu::EntryKind::file);
}

}  // namespace
}  // namespace qz5test
