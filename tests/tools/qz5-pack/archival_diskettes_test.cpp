// Archival images in qz5-pack: `diskettes --image-format imd` writes each
// diskette as ImageDisk too, and `list` and `verify` name the file and the
// sector an image cannot give.
#include <gtest/gtest.h>

#include <algorithm>

#include "archival_writer.h"
#include "image_support.h"
#include "media/fat/archival_image.h"
#include "media/fat/fat_geometry.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

// Three files on two diskettes, which is the count verify reports below. The seconds are even
// because a FAT directory entry holds times in steps of two seconds.
const std::string kManifest =
    "format 720\n"
    "1 plain  README.TXT date=1989-06-15 time=14:30:46\n"
    "1 plain  LARGE.DAT  date=1990-01-02 time=03:04:06\n"
    "2 plain  SETUPQZ.COM date=2010-02-03 time=12:00:00\n";

Bytes large() {
  Bytes bytes(6000);
  // i * 7 alone repeats every 256 bytes, which would make all 512-byte sectors alike; the i / 300
  // term shifts the pattern, so a sector read from the wrong place shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 300);
  return bytes;
}

// Holds the source files and the manifest in a temporary directory, with OUTDIR beside them. A
// test builds the set with diskettes() first; mark_large_bad() then works from the disk1.img that
// build left.
class ArchivalDiskettes : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_ / "README.TXT", std::string("read me\r\n"));
    write_file(dir_ / "LARGE.DAT", large());
    write_file(dir_ / "SETUPQZ.COM", std::string("setup"));
    write_file(dir_ / "list.txt", kManifest);
  }
  ToolRun diskettes(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"diskettes", (dir_ / "list.txt").string(), out_.string()};
    args.insert(args.end(), more.begin(), more.end());
    return run_pack(args);
  }
  // Diskette 1 as ImageDisk with the second sector of LARGE.DAT marked bad,
  // and the sector's name.
  std::string mark_large_bad(const fs::path& as) {
    // Finds LARGE.DAT by walking the image's root directory, whose entries are 32 bytes each, and
    // so needs no fixed sector number that would break if the layout of files changed.
    const Bytes raw = read_file(out_ / "disk1.img");
    const auto g = emu::parse_boot_sector(raw.data(), raw.size());
    uint32_t first = 0;
    for (uint32_t slot = 0; slot < g->root_entries; ++slot) {
      const uint8_t* entry = raw.data() + g->root_offset() + slot * 32;
      // A directory entry starts with the name in 8 characters and the extension in 3, both padded
      // with spaces and without a dot.
      if (std::string(reinterpret_cast<const char*>(entry), 11) != "LARGE   DAT") continue;
      // Bytes 26 and 27 hold the file's first cluster, low byte first.
      const uint32_t cluster = static_cast<uint32_t>(entry[26] | entry[27] << 8);
      // The data area begins right after the root directory, and its first cluster is number 2.
      // With two sectors to a cluster, for instance, cluster 5 starts (5 - 2) * 2 = 6 sectors into
      // it.
      first = static_cast<uint32_t>((g->root_offset() + g->root_entries * 32) / 512) +
              (cluster - 2) * g->sectors_per_cluster;
    }
    // Zero means that the entry was not found; it cannot be a file's sector, as sector 0 is the
    // boot sector.
    EXPECT_NE(first, 0u);
    ArchivalOptions options;
    options.bad = {first + 1};
    write_bytes_to(as, image_disk_file(raw, layout_of_kb(720), options));
    // The layout is spelled out to get the sector's name in the tool's own wording: 80 * 2 * 9 =
    // 1440 sectors of 512 bytes make 720 KB.
    emu::DisketteSectors layout;
    layout.cylinders = 80;
    layout.heads = 2;
    layout.per_track = 9;
    return layout.sector_name(first + 1);
  }
  TempDir dir_;
  // Must stay below dir_, because members are initialized in the order of their declaration and
  // this one uses it.
  fs::path out_ = dir_ / "out";
};

TEST_F(ArchivalDiskettes, ImageDiskCopiesHoldTheImagesSectorsAndGoWhenNotAskedFor) {
  const ToolRun made = diskettes({"--image-format", "imd"});
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* name : {"disk1", "disk2"}) {
    SCOPED_TRACE(name);
    const fs::path archival = out_ / (std::string(name) + ".imd");
    EXPECT_NE(made.out.find(archival.string() + ": the same diskette as an ImageDisk image\n"),
              std::string::npos)
        << made.out;
    // Stops the test here if the format is not recognized, since the read below takes it as given.
    ASSERT_EQ(emu::archival_format(archival), emu::ArchivalFormat::image_disk);
    const emu::DisketteSectors sectors =
        emu::read_archival_image(archival, emu::ArchivalFormat::image_disk);
    // Decoding the copy must give back the raw image byte for byte.
    EXPECT_EQ(sectors.bytes, read_file(out_ / (std::string(name) + ".img")));
  }
  // list reads the copy as the image itself.
  const ToolRun listed = run_pack({"list", (out_ / "disk1.imd").string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("LARGE.DAT"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find((out_ / "disk1.imd").string() +
                            ": an ImageDisk image of a 720 KB diskette\n"),
            std::string::npos)
      << listed.out;
  const ToolRun json = run_pack({"list", (out_ / "disk1.imd").string(), "--json"});
  EXPECT_NE(json.out.find("\"format_kb\": 720, \"archival_format\": \"ImageDisk\""),
            std::string::npos)
      << json.out;
  const ToolRun raw = run_pack({"list", (out_ / "disk1.img").string(), "--json"});
  EXPECT_NE(raw.out.find("\"format_kb\": 720, \"archival_format\": null"), std::string::npos)
      << raw.out;

  // The same OUTDIR is built again, this time without the option.
  ASSERT_EQ(diskettes().status, 0);
  EXPECT_FALSE(fs::exists(out_ / "disk1.imd"));  // a stale copy would not match the image
  // A format name the option does not take makes the run fail.
  EXPECT_NE(diskettes({"--image-format", "td0"}).status, 0);
}

TEST_F(ArchivalDiskettes, ListAndVerifyNameTheFileAndTheSectorThatCannotBeRead) {
  // The build has to come first: the bad image is derived from its disk1.img.
  ASSERT_EQ(diskettes().status, 0);
  const fs::path bad = dir_ / "bad.imd";
  const std::string sector = mark_large_bad(bad);

  const ToolRun listed = run_pack({"list", bad.string()});
  // A sector that cannot be read does not make list fail; it reports the damage and still exits
  // with 0. Verify, further down, must fail on the same image.
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The searches for the sector and for the table row start here, so that they match what is said
  // about this file and not something printed earlier.
  const size_t at = listed.out.find("LARGE.DAT");
  ASSERT_NE(at, std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(sector + " cannot be read", at), std::string::npos) << listed.out;
  // It does not install whole: no installed size, in the table nor in JSON;
  // the files that read whole keep theirs.
  EXPECT_NE(listed.out.find("LARGE.DAT    1990-01-02 03:04:06      6000         -\n", at),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("README.TXT   1989-06-15 14:30:46         9         9\n"),
            std::string::npos)
      << listed.out;
  const ToolRun json = run_pack({"list", "--json", bad.string()});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"size\": 6000, \"installed_size\": null"), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"size\": 9, \"installed_size\": 9,"), std::string::npos)
      << json.out;

  // The set's disk1.img replaced by the archival image: told by content.
  fs::copy_file(bad, out_ / "disk1.img", fs::copy_options::overwrite_existing);
  // Only diskette 1 was replaced. Its name still ends in .img, so the ending cannot be what
  // decides how it is read.
  const ToolRun verified = run_pack({"verify", (dir_ / "list.txt").string(), out_.string()});
  EXPECT_NE(verified.status, 0);
  EXPECT_NE(verified.out.find("LARGE.DAT on disk1.img: " + sector + " cannot be read"),
            std::string::npos)
      << verified.out << verified.err;
  EXPECT_NE(verified.out.find("README.TXT"), std::string::npos);
}

TEST_F(ArchivalDiskettes, VerifyTakesEachDisketteInTheFormTheSetHoldsIt) {
  struct Case {
    std::vector<std::string> kept;  // what stays of each diskette's forms
    std::string installed_from;
  };
  // The three cases cover a set of archival images only, one of folders only, and one that mixes a
  // raw with an archival image.
  const std::vector<Case> cases = {
      {{"disk1.imd", "disk2.imd"}, "disk1.imd disk2.imd"},
      {{"disk1", "disk2"}, "disk1 disk2"},
      {{"disk1.img", "disk2.imd"}, "disk1.img disk2.imd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed_from);
    // The case before has removed some of the forms, so each case starts from a fresh, complete
    // build.
    fs::remove_all(out_);
    ASSERT_EQ(diskettes({"--image-format", "imd"}).status, 0);
    for (const char* name : {"disk1", "disk2"}) {
      for (const char* ending : {"", ".img", ".imd"}) {
        const std::string entry = name + std::string(ending);
        // Whatever the case does not keep is removed; remove_all takes a folder with its contents
        // as well as a single file, so one call serves each form.
        if (std::find(c.kept.begin(), c.kept.end(), entry) == c.kept.end()) {
          fs::remove_all(out_ / entry);
        }
      }
    }
    const ToolRun verified = run_pack({"verify", (dir_ / "list.txt").string(), out_.string()});
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    // The first line must name the forms actually used, in diskette order, so a diskette taken
    // from another form would show here.
    std::string from = "installed from";
    for (const std::string& kept : c.kept) from += " " + (out_ / kept).string();
    EXPECT_EQ(verified.out.rfind(from + " into C:\\QZ5", 0), 0u) << verified.out;
    EXPECT_NE(verified.out.find("all as the manifest asks: 3 files"), std::string::npos)
        << verified.out;
    // list of the set shows the same diskettes.
    const ToolRun listed = run_pack({"list", out_.string()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The first diskette opens the output and the second starts a later line, which the newline in
    // the next search makes sure of.
    EXPECT_EQ(listed.out.rfind((out_ / c.kept[0]).string() + ": ", 0), 0u) << listed.out;
    EXPECT_NE(listed.out.find("\n" + (out_ / c.kept[1]).string() + ": "), std::string::npos)
        << listed.out;
  }
}

}  // namespace
}  // namespace qz5test
