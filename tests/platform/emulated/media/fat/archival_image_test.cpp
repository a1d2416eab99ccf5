// Archival diskette images and diskette drives as media: every format and
// layout reads as the raw image it was made from, bad and missing sectors
// fail the reads that reach them and are named, and damaged files are
// refused in one line.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "archival_writer.h"
#include "image_support.h"
#include "media/fat/archival_image.h"
#include "media/fat/disk_image.h"
#include "media/fat/fat_geometry.h"
#include "media/fat/disk_image_tools.h"
#include "media/fat/diskette_reader.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary and closes at the end of the statement, so the file is complete when
// this returns. A file already at the path is replaced.
void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The generator's sequence is fixed by the C++ standard, so the same size and seed always give the
// same bytes. Tests rely on this and call it again for the expected content instead of keeping a
// copy.
Bytes noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

emu::MachineConfig drive_a(const fs::path& medium) {
  emu::MachineConfig config;
  config.drives['A'] = {medium};
  config.current_drive = 'A';
  return config;
}

// Reads a file through DOS in reads of `step` bytes: its bytes up to the
// first failing read, and that read's error.
std::pair<Bytes, uint16_t> read_through_dos(emu::Machine& machine, const char* path,
                                            uint16_t step = 0x1000) {
  uint16_t handle = 0;
  EXPECT_EQ(machine.files.open(path, 0, &handle), 0) << path;
  Bytes bytes;
  uint16_t error = 0;
  // The 1 only lets the loop start. It ends at a read that fails or moves nothing: 5000 bytes in
  // steps of 4096 take reads of 4096, 904 and 0. Clearing the count before each call keeps a stale
  // one from adding bytes again.
  for (uint16_t moved = 1; moved != 0 && error == 0;) {
    moved = 0;
    error = machine.files.read(handle, 0x3000, 0, step, &moved);
    const uint8_t* at = &machine.memory.at(0x3000, 0);
    bytes.insert(bytes.end(), at, at + moved);
  }
  machine.files.close(handle);
  return {bytes, error};
}

// The first sector (DOS's number) of a root file of a raw FAT image.
uint32_t first_sector_of(const Bytes& raw, const std::string& name83) {
  const auto g = emu::parse_boot_sector(raw.data(), raw.size());
  const uint64_t root = g->root_offset();
  for (uint32_t slot = 0; slot < g->root_entries; ++slot) {
    // A directory entry is 32 bytes. It opens with the name in 11 characters, padded with blanks
    // and without the dot, which is why callers pass "GONE    DAT"; bytes 26 and 27 hold the first
    // cluster, low byte first.
    const uint8_t* entry = raw.data() + root + slot * 32;
    if (std::string(reinterpret_cast<const char*>(entry), 11) != name83) continue;
    const uint32_t cluster = static_cast<uint32_t>(entry[26] | entry[27] << 8);
    // The root directory is rounded up to whole sectors, and the data area behind it begins with
    // cluster 2. On a 1.44 MB diskette the root starts at sector 19 and its 224 entries fill 14
    // sectors, so cluster 2 is sector 33.
    const uint32_t root_sectors = (g->root_entries * 32 + 511) / 512;
    return static_cast<uint32_t>(root / 512) + root_sectors + (cluster - 2) * g->sectors_per_cluster;
  }
  ADD_FAILURE() << name83 << " is not on the image";
  return 0;
}

// An archival image made from a raw one: by the tests' writer or by the
// library's own converter.
using Maker = std::function<void(const fs::path& raw, unsigned kb, const fs::path& out)>;

Maker writer(Bytes (*write)(const Bytes&, const ArchivalLayout&, const ArchivalOptions&),
             unsigned interleave) {
  // The two empty sets stand for no sector marked bad and none missing.
  return [write, interleave](const fs::path& raw, unsigned kb, const fs::path& out) {
    write_bytes(out, write(read_file(raw), layout_of_kb(kb), {interleave, {}, {}}));
  };
}

Maker converter(const std::string& type) {
  return [type](const fs::path& raw, unsigned, const fs::path& out) {
    const auto result = emu::mtools::run({"dsktrans", "-itype", "raw", "-otype", type,
                                          raw.string(), out.string()});
    // A failed assertion leaves only this lambda. The calling test goes on with whatever the
    // output path then holds.
    ASSERT_EQ(result.status, 0) << emu::mtools::failure_text(result);
  };
}

// One repeated byte and noise are the two extremes for a format that packs runs, and the third
// file can be reached only through a subdirectory.
const std::vector<ImageFile> kFiles = {
    {"FILLED.DAT", Bytes(5000, 0xF6), {1990, 1, 2, 3, 4, 6}, ""},
    {"NOISE.BIN", noise(9000, 1), {1991, 5, 6, 7, 8, 10}, "+r"},
    {"SUB/INNER.TXT", Bytes{'i', 'n'}, {1992, 9, 10, 11, 12, 14}, ""},
};

TEST(ArchivalImage, EveryFormatAndLayoutReadsAsItsRawImage) {
  struct Row {
    const char* format;
    const char* made_by;
    Maker make;
  };
  // With an interleave of 3 or 2, sectors that follow each other by number do not follow each
  // other on the track, so a reader must place them by number and not by the order they come in.
  const Row rows[] = {
      {"ImageDisk", "writer, interleave 3", writer(image_disk_file, 3)},
      {"TeleDisk", "writer, interleave 2", writer(tele_disk_file, 2)},
      {"ImageDisk", "dsktrans", converter("imd")},
      {"TeleDisk", "dsktrans", converter("tele")},
      {"CopyQM", "dsktrans", converter("copyqm")},
      {"CFI", "dsktrans", converter("cfi")},
  };
  PrivateTemp temp;
  TempDir dir;
  for (unsigned kb : {360u, 720u, 1200u, 1440u}) {
    const fs::path raw = dir / ("raw" + std::to_string(kb) + ".img");
    make_image(raw, kb, kFiles);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.format) + " by " + row.made_by + ", " + std::to_string(kb) +
                   " KB");
      const fs::path archive = dir / "diskette.arc";  // the name tells nothing
      row.make(raw, kb, archive);
      const Bytes before = read_file(archive);
      const auto format = emu::archival_format(archive);
      ASSERT_TRUE(format.has_value());
      EXPECT_STREQ(emu::format_name(*format), row.format);

      // The sectors are first compared whole with the raw image, without any file system. The
      // machine below then reads the same archive through drive A: and DOS calls.
      const emu::DisketteSectors sectors = emu::read_archival_image(archive, *format);
      EXPECT_EQ(sectors.bytes, read_file(raw));
      EXPECT_EQ(std::count(sectors.unreadable.begin(), sectors.unreadable.end(), true), 0);

      emu::Machine machine(drive_a(archive));
      for (const ImageFile& file : kFiles) {
        std::string dos = "A:\\" + file.path;
        // The list has host paths: SUB/INNER.TXT becomes A:\SUB\INNER.TXT.
        std::replace(dos.begin(), dos.end(), '/', '\\');
        EXPECT_EQ(read_through_dos(machine, dos.c_str()), std::pair(file.bytes, uint16_t{0}));
      }
      EXPECT_EQ(read_file(archive), before);  // never written
    }
  }
}

// A 1.44 MB diskette with a file whose third sector the image marks bad,
// one whose first sector its track lacks, and one that reads whole.
class BadSectors : public ::testing::Test {
 protected:
  void SetUp() override {
    make_image(raw_, 1440,
               {{"MARKED.DAT", noise(4 * 512, 2), {}, ""},
                {"GONE.DAT", noise(700, 3), {}, ""},
                {"WHOLE.TXT", noise(1500, 4), {}, ""}});
    raw_bytes_ = read_file(raw_);
    // Two sectors on from the first is the file's third only while its clusters lie in a row, as
    // they do for a file written to an empty diskette.
    marked_ = first_sector_of(raw_bytes_, "MARKED  DAT") + 2;
    gone_ = first_sector_of(raw_bytes_, "GONE    DAT");
  }
  // Every call writes to the same path, so an image from an earlier call is gone; finish with one
  // before making the next.
  fs::path write(Bytes (*format)(const Bytes&, const ArchivalLayout&, const ArchivalOptions&),
                 ArchivalOptions options) {
    write_bytes(image_, format(raw_bytes_, layout_of_kb(1440), options));
    return image_;
  }
  PrivateTemp temp_;
  TempDir dir_;
  // Both paths are built from dir_, so dir_ must stay declared above them.
  fs::path raw_ = dir_ / "raw.img", image_ = dir_ / "bad.arc";
  Bytes raw_bytes_;
  uint32_t marked_ = 0, gone_ = 0;
};

TEST_F(BadSectors, ReadsThatReachThemFailAndTheRestOfTheDisketteReads) {
  for (auto format : {image_disk_file, tele_disk_file}) {
    // The options are the interleave, the sectors marked bad and the sectors left out of their
    // track.
    const fs::path image = write(format, {1, {marked_}, {gone_}});
    SCOPED_TRACE(read_file(image)[0] == 'I' ? "ImageDisk" : "TeleDisk");
    emu::Machine machine(drive_a(image));
    const Bytes marked(raw_bytes_.begin() + (marked_ - 2) * 512,
                       raw_bytes_.begin() + (marked_ - 2) * 512 + 4 * 512);
    // Sector by sector: the first two read, the third gives the read fault.
    EXPECT_EQ(read_through_dos(machine, "A:\\MARKED.DAT", 512),
              std::pair(Bytes(marked.begin(), marked.begin() + 1024), uint16_t{30}));
    EXPECT_EQ(read_through_dos(machine, "A:\\GONE.DAT").second, 30);
    EXPECT_EQ(read_through_dos(machine, "A:\\WHOLE.TXT"), std::pair(noise(1500, 4), uint16_t{0}));

    // Past the bad sector the file reads again, as on a diskette.
    uint16_t handle = 0, moved = 0;
    uint32_t position = 0;
    ASSERT_EQ(machine.files.open("A:\\MARKED.DAT", 0, &handle), 0);
    // Offset 1536 is the start of the fourth sector; the bad one covers 1024 to 1535.
    ASSERT_EQ(machine.files.seek(handle, 0, 3 * 512, &position), 0);
    EXPECT_EQ(machine.files.read(handle, 0x3000, 0, 512, &moved), 0);
    EXPECT_EQ(moved, 512);

    // The image is read again apart from the machine, to see which parts of each file it reports
    // as lost. Offsets count from the start of the file, so the third sector is at 1024.
    auto medium = emu::read_image(image);
    const auto parts = medium->unreadable_parts("MARKED.DAT");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].offset, 1024u);
    // A 1.44 MB diskette has 18 sectors to a track and two heads, so 36 to a cylinder. Cylinders
    // and heads count from 0 but sectors from 1: sector 35 is cylinder 0, head 1, sector 18.
    const uint32_t c = marked_ / 36, h = marked_ / 18 % 2, s = marked_ % 18 + 1;
    EXPECT_EQ(parts[0].sector, "sector " + std::to_string(marked_) + " (cylinder " +
                                   std::to_string(c) + ", head " + std::to_string(h) +
                                   ", sector " + std::to_string(s) + ")");
    // A sector the track lacks is reported just like one marked bad.
    ASSERT_EQ(medium->unreadable_parts("GONE.DAT").size(), 1u);
    EXPECT_TRUE(medium->unreadable_parts("WHOLE.TXT").empty());
  }
}

// Each FAT copy is 9 sectors long, so sector 10 is the twin of sector 1. Losing one of the pair
// does no harm, while losing both refuses the diskette, as does losing the boot sector or a sector
// of the root directory, which have no second copy.
TEST_F(BadSectors, AFatSectorComesFromTheOtherCopyAndALostDirectoryRefuses) {
  // Sector 1 opens the first FAT; sector 10 the second; 19 the root.
  EXPECT_NE(emu::read_image(write(image_disk_file, {1, {1}, {}}))->file_bytes("WHOLE.TXT"),
            nullptr);
  struct Row {
    std::set<uint32_t> bad;
    std::string told;
  };
  const Row rows[] = {
      {{0}, "its boot sector, sector 0 (cylinder 0, head 0, sector 1), cannot be read"},
      {{1, 10}, "the FAT's sector 1 (cylinder 0, head 0, sector 2) cannot be read in any copy"},
      {{19}, "the root directory's sector 19 (cylinder 0, head 1, sector 2) cannot be read"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.told);
    try {
      emu::read_image(write(tele_disk_file, {1, row.bad, {}}));
      ADD_FAILURE() << "read";
    } catch (const emu::DiskImageError& refused) {
      EXPECT_NE(std::string(refused.what()).find(row.told), std::string::npos) << refused.what();
    }
  }
}

TEST(ArchivalImage, DamagedFilesAreRefusedInOneLineNamingFormatAndFault) {
  PrivateTemp temp;
  TempDir dir;
  const fs::path raw = dir / "raw.img";
  make_image(raw, 720, kFiles);
  const Bytes raw_bytes = read_file(raw);
  const Bytes imd = image_disk_file(raw_bytes, layout_of_kb(720));
  const Bytes td0 = tele_disk_file(raw_bytes, layout_of_kb(720));
  // All conversions share one output file, so its bytes are taken into memory before the next call
  // replaces it.
  auto made_by = [&](const std::string& type) {
    converter(type)(raw, 720, dir / "converted");
    return read_file(dir / "converted");
  };
  const Bytes cqm = made_by("copyqm"), cfi = made_by("cfi");
  // This and the next helper take the bytes by value, so the sound image stays whole for the other
  // rows.
  auto cut = [](Bytes bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
  };
  auto changed = [](Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  // A compressed TeleDisk file: its header says so, with a right CRC, and
  // what follows unpacks to nothing that makes sense.
  Bytes compressed = {'t', 'd', 0, 0, 0x15, 0, 1, 0, 0, 2};
  // The CRC covers the ten bytes before it and is stored low byte first. With a wrong one the
  // header would be refused, and the unpacking would never be reached.
  const uint16_t crc = tele_disk_crc(compressed.data(), 10);
  compressed.insert(compressed.end(), {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
  const Bytes garbage = noise(4000, 5);
  compressed.insert(compressed.end(), garbage.begin(), garbage.end());
  // The byte 1Ah ends ImageDisk's opening text, so the byte after it, changed in a row below,
  // belongs to the first track's header.
  const size_t imd_header = static_cast<size_t>(std::find(imd.begin(), imd.end(), 0x1A) - imd.begin());

  struct Row {
    Bytes file;
    std::string told;
  };
  // Each text is only the start of the message. Some stop short of the cylinder or byte number,
  // which depends on how the image came out. The change at byte 4 of the TeleDisk file lies within
  // the ten bytes its header CRC covers.
  const Row rows[] = {
      {cut(imd, imd.size() / 2), "ImageDisk image damaged: cut short in the sectors of cylinder "},
      {changed(imd, imd_header + 1, 9), "ImageDisk image damaged: bad track header at byte"},
      {cut(td0, 3000), "TeleDisk image damaged: cut short in the sectors of cylinder 1 head 0"},
      {changed(td0, 4, 0x16), "TeleDisk image damaged: bad header (its CRC does not match)"},
      {compressed, "TeleDisk image damaged: its compressed data does not unpack"},
      {cut(cqm, cqm.size() - 3), "CopyQM image damaged: cut short in its data"},
      {cut(cqm, cqm.size() - 1), "CopyQM image damaged: cut short in its data"},
      {changed(cqm, 0x10, 10), "CopyQM image damaged: bad header (its checksum does not match)"},
      {cut(cfi, cfi.size() - 3), "CFI image damaged: cut short in its last track"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.told);
    const fs::path file = dir / "damaged";
    write_bytes(file, row.file);
    try {
      emu::read_image(file);
      ADD_FAILURE() << "read";
    } catch (const emu::DiskImageError& refused) {
      const std::string text = refused.what();
      // Searching backwards from position 0 can match only at the very start, so the message must
      // open with the absolute path followed by the expected text.
      EXPECT_EQ(text.rfind(fs::absolute(file).string() + ": " + row.told, 0), 0u) << text;
      EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
  }
}

// No block device is at hand: the drive's reading, which takes any file it
// can open read-only, is shown on a raw image.
TEST(DisketteDrive, ReadsEverySectorOfWhatItHolds) {
  PrivateTemp temp;
  TempDir dir;
  const fs::path raw = dir / "drive";
  make_image(raw, 1200, kFiles);
  const emu::DisketteSectors sectors = emu::read_diskette_drive(raw);
  // 80 * 2 * 15 sectors of 512 bytes are 1228800 bytes, the 1200 KB of the image. A plain file
  // carries no geometry, so it has to come from the content or the size.
  EXPECT_EQ(std::tie(sectors.cylinders, sectors.heads, sectors.per_track),
            std::tuple(80u, 2u, 15u));
  EXPECT_EQ(sectors.bytes, read_file(raw));
  const auto medium = emu::medium_of_sectors(sectors, raw);
  ASSERT_NE(medium->file_bytes("NOISE.BIN"), nullptr);
  EXPECT_EQ(*medium->file_bytes("NOISE.BIN"), noise(9000, 1));

  // 1000 sectors are 500 KB, which is none of the diskette sizes used here, and the zeros hold no
  // boot sector to tell the layout.
  write_bytes(dir / "odd", Bytes(1000 * 512, 0));
  EXPECT_THROW(emu::read_diskette_drive(dir / "odd"), emu::DiskImageError);
}

}  // namespace
}  // namespace qz5test
