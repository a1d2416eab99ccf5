#include "media/fat/archival_image.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>

extern "C" {
#include <libdsk.h>
}

#include "media/fat/disk_image.h"
#include "media/fat/fat_geometry.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A fault in the file's own structure, told as "<format> image damaged: ...".
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

uint32_t word_at(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8);
}

// The file's first count bytes (all of them when it is shorter), read at
// once: a diskette image is 1.44 MB, which a byte-by-byte read took
// milliseconds for.
Bytes file_start(const fs::path& file, uint64_t count) {
  const std::string name = fs::absolute(file).string();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw DiskImageError(name + ": cannot be read");
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    ::close(fd);
    throw DiskImageError(name + ": cannot be read");
  }
  Bytes bytes(static_cast<size_t>(std::min<uint64_t>(count, static_cast<uint64_t>(info.st_size))));
  size_t got = 0;
  bool failed = false;
  while (got < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;  // an error, or the file got shorter
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (failed) throw DiskImageError(name + ": cannot be read");
  bytes.resize(got);
  return bytes;
}

Bytes whole_file(const fs::path& file) { return file_start(file, UINT64_MAX); }

// Reads fields of a file's bytes, each past its end a fault.
class Walk {
 public:
  Walk(const Bytes& bytes, size_t at = 0) : bytes_(bytes), at_(at) {}
  bool done() const { return at_ >= bytes_.size(); }
  size_t at() const { return at_; }
  void need(size_t count, const std::string& what) const {
    if (bytes_.size() - std::min(at_, bytes_.size()) < count) {
      throw Fault("cut short in " + what);
    }
  }
  uint8_t byte(const std::string& what) {
    need(1, what);
    return bytes_[at_++];
  }
  uint32_t word(const std::string& what) {
    need(2, what);
    at_ += 2;
    return word_at(bytes_, at_ - 2);
  }
  void skip(size_t count, const std::string& what) {
    need(count, what);
    at_ += count;
  }

 private:
  const Bytes& bytes_;
  size_t at_;
};

std::string track_name(uint32_t cylinder, uint32_t head) {
  return "cylinder " + std::to_string(cylinder) + " head " + std::to_string(head);
}

// ImageDisk: a text header ended by 1Ah, then tracks, each a mode, its
// cylinder and head (with flags for optional maps), a sector count and size
// code, the sector numbers, then one record a sector.
void check_image_disk(const Bytes& bytes) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "IMD ", 4) != 0) throw Fault("bad header");
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0x1A});
  if (end == bytes.end()) throw Fault("cut short in its header");
  Walk walk(bytes, static_cast<size_t>(end - bytes.begin()) + 1);
  while (!walk.done()) {
    const uint8_t mode = walk.byte("a track header");
    const uint8_t cylinder = walk.byte("a track header");
    const uint8_t head = walk.byte("a track header");
    const uint8_t count = walk.byte("a track header");
    const uint8_t size_code = walk.byte("a track header");
    const std::string track = track_name(cylinder, head & 1);
    if (mode > 5 || (head & 0x3E) != 0 || (size_code > 6 && size_code != 0xFF)) {
      throw Fault("bad track header at byte " + std::to_string(walk.at() - 5));
    }
    walk.skip(count, "the sector map of " + track);
    if ((head & 0x80) != 0) walk.skip(count, "the cylinder map of " + track);
    if ((head & 0x40) != 0) walk.skip(count, "the head map of " + track);
    std::vector<uint32_t> sizes(count, 128u << (size_code & 7));
    if (size_code == 0xFF) {
      for (uint32_t& size : sizes) size = walk.word("the size table of " + track);
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t record = walk.byte("the sectors of " + track);
      if (record > 8) {
        throw Fault("unknown sector record " + std::to_string(record) + " in " + track);
      }
      if (record == 0) continue;
      walk.skip(record % 2 == 1 ? sizes[i] : 1, "the sectors of " + track);
    }
  }
}

// The CRC the TeleDisk header carries: polynomial A097h, from 0.
uint16_t tele_disk_crc(const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    crc ^= static_cast<uint16_t>(bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
  }
  return crc;
}

// TeleDisk: a 12-byte header with its CRC; "td" files are compressed past
// it (the library unpacks them), "TD" files are walked here: an optional
// comment block, then tracks of sector headers, each with its data block.
void check_tele_disk(const Bytes& bytes) {
  if (bytes.size() < 12) throw Fault("cut short in its header");
  const bool compressed = bytes[0] == 't' && bytes[1] == 'd';
  if (!compressed && !(bytes[0] == 'T' && bytes[1] == 'D')) throw Fault("bad header");
  if (tele_disk_crc(bytes.data(), 10) != word_at(bytes, 10)) {
    throw Fault("bad header (its CRC does not match)");
  }
  if (compressed) return;
  Walk walk(bytes, 12);
  if ((bytes[7] & 0x80) != 0) {
    walk.skip(2, "its comment");
    const uint32_t length = walk.word("its comment");
    walk.skip(6 + length, "its comment");
  }
  for (;;) {
    const uint8_t count = walk.byte("a track header");
    if (count == 0xFF) return;
    const uint8_t cylinder = walk.byte("a track header");
    const uint8_t head = walk.byte("a track header");
    walk.skip(1, "a track header");
    const std::string track = track_name(cylinder, head & 1);
    for (uint32_t i = 0; i < count; ++i) {
      walk.skip(3, "the sectors of " + track);
      const uint8_t size_code = walk.byte("the sectors of " + track);
      const uint8_t flags = walk.byte("the sectors of " + track);
      walk.skip(1, "the sectors of " + track);
      if ((size_code & 0xF8) != 0 || (flags & 0x30) != 0) continue;  // no data kept
      const uint32_t length = walk.word("the sectors of " + track);
      if (length == 0) throw Fault("an empty sector data block in " + track);
      const size_t at = walk.at();
      walk.skip(length, "the sectors of " + track);
      if (bytes[at] > 2) {
        throw Fault("unknown sector encoding " + std::to_string(bytes[at]) + " in " + track);
      }
    }
  }
}

// CopyQM: a 133-byte header whose bytes sum to zero, then runs of bytes:
// a signed length, then that many bytes, or for a negative length one byte
// that many times.
void check_copy_qm(const Bytes& bytes) {
  if (bytes.size() < 133 || bytes[0] != 'C' || bytes[1] != 'Q' || bytes[2] != 0x14) {
    throw Fault(bytes.size() < 133 ? "cut short in its header" : "bad header");
  }
  uint8_t sum = 0;
  for (size_t i = 0; i < 133; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  if (sum != 0) throw Fault("bad header (its checksum does not match)");
  // The header carries a boot sector's parameter block from byte 3 on, and
  // the cylinders its data holds at 5Ah: the runs must give all of them.
  const uint64_t expected = uint64_t{word_at(bytes, 3)} * word_at(bytes, 0x10) *
                            word_at(bytes, 0x12) * bytes[0x5A];
  const uint32_t comment = word_at(bytes, 0x6F);
  Walk walk(bytes, 133);
  walk.skip(comment, "its comment");
  uint64_t unpacked = 0;
  while (!walk.done()) {
    const auto length = static_cast<int16_t>(walk.word("its data"));
    walk.skip(length > 0 ? static_cast<size_t>(length) : 1, "its data");
    unpacked += static_cast<uint64_t>(length > 0 ? length : -int32_t{length});
  }
  if (unpacked < expected) throw Fault("cut short in its data");
  if (unpacked > expected) throw Fault("its data is longer than its header gives");
}

// CFI: a track after another, each its length in two bytes and then its
// bytes, to the end of the file exactly. A file whose first tracks have
// lengths a track can have and whose last runs past the end is one cut
// short.
enum class CfiWalk { fits, cut_short, no };

CfiWalk walk_cfi_tracks(const Bytes& bytes) {
  constexpr uint32_t longest_track = 36 * 512 + 512;  // a track's bytes and their runs' lengths
  size_t at = 0;
  unsigned tracks = 0;
  while (at + 2 <= bytes.size()) {
    const uint32_t length = word_at(bytes, at);
    if (length == 0 || length > longest_track) return CfiWalk::no;
    if (at + 2 + length > bytes.size()) return tracks >= 2 ? CfiWalk::cut_short : CfiWalk::no;
    at += 2 + length;
    ++tracks;
  }
  if (at != bytes.size() || tracks == 0) return tracks >= 2 ? CfiWalk::cut_short : CfiWalk::no;
  return CfiWalk::fits;
}

// A raw image of the earliest diskettes: no parameter block, its size one
// of theirs and the media byte opening its FAT.
// The oldest diskettes have no parameter block: their size and the media
// byte that begins their FAT (the second sector) tell them.
bool is_early_raw_image(uint64_t size, const Bytes& start) {
  for (uint64_t kb : {160, 180, 320, 360}) {
    if (size == kb * 1024 && start.size() > 512 && start[512] >= 0xFC) return true;
  }
  return false;
}

// The library writes some complaints to the standard error: they are kept
// while it works, so that the terminal stays whole and a failure can tell
// them.
class ErrorCapture {
 public:
  ErrorCapture() {
    saved_ = dup(2);
    sink_ = memfd_create("libdsk-errors", MFD_CLOEXEC);
    if (saved_ >= 0 && sink_ >= 0) dup2(sink_, 2);
  }
  ~ErrorCapture() {
    if (saved_ >= 0) {
      dup2(saved_, 2);
      ::close(saved_);
    }
    if (sink_ >= 0) ::close(sink_);
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  // The first line written so far, or empty.
  std::string first_line() const {
    if (sink_ < 0) return "";
    char text[200] = {};
    const ssize_t got = pread(sink_, text, sizeof text - 1, 0);
    std::string line(text, got > 0 ? static_cast<size_t>(got) : 0);
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == '!' || line.back() == '.' || line.back() == ' ')) {
      line.pop_back();
    }
    return line;
  }

 private:
  int saved_ = -1;
  int sink_ = -1;
};

void check_structure(const Bytes& bytes, ArchivalFormat format) {
  switch (format) {
    case ArchivalFormat::image_disk: return check_image_disk(bytes);
    case ArchivalFormat::tele_disk: return check_tele_disk(bytes);
    case ArchivalFormat::copy_qm: return check_copy_qm(bytes);
    case ArchivalFormat::cfi:
      if (walk_cfi_tracks(bytes) != CfiWalk::fits) throw Fault("cut short in its last track");
      return;
  }
}

const char* driver_name(ArchivalFormat format) {
  switch (format) {
    case ArchivalFormat::image_disk: return "imd";
    case ArchivalFormat::tele_disk: return "tele";
    case ArchivalFormat::copy_qm: return "copyqm";
    case ArchivalFormat::cfi: return "cfi";
  }
  return "";
}

// The library's messages would land on the user's terminal.
void quiet_report(const char*) {}
void quiet_report_end() {}

// A drive of the library, closed with it.
struct Driver {
  DSK_PDRIVER handle = nullptr;
  ~Driver() {
    if (handle != nullptr) dsk_close(&handle);
  }
};

// A file descriptor, closed with it.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool is_pc_diskette(uint32_t cylinders, uint32_t heads, uint32_t per_track, uint32_t bytes) {
  return bytes == 512 && heads >= 1 && heads <= 2 && cylinders >= 1 && cylinders <= 84 &&
         per_track >= 8 && per_track <= 36 &&
         uint64_t{cylinders} * heads * per_track * bytes <= kLargestFloppyImage;
}

// Errors that say a sector is bad, as a read on the diskette would.
bool is_sector_error(dsk_err_t error) {
  return error == DSK_ERR_NOADDR || error == DSK_ERR_DATAERR || error == DSK_ERR_NODATA ||
         error == DSK_ERR_SEEKFAIL || error == DSK_ERR_MISMATCH;
}

void read_sectors(DSK_PDRIVER driver, const DSK_GEOMETRY& geometry, DisketteSectors& sectors) {
  const uint32_t size = sectors.sector_bytes;
  sectors.bytes.assign(size_t{sectors.count()} * size, 0);
  sectors.unreadable.assign(sectors.count(), false);
  for (uint32_t n = 0; n < sectors.count(); ++n) {
    const uint32_t cylinder = n / (sectors.heads * sectors.per_track);
    const uint32_t head = n / sectors.per_track % sectors.heads;
    const uint32_t sector = n % sectors.per_track + geometry.dg_secbase;
    const dsk_err_t error =
        dsk_pread(driver, &geometry, sectors.bytes.data() + size_t{n} * size, cylinder, head, sector);
    if (error == DSK_ERR_OK) continue;
    if (!is_sector_error(error)) {
      throw Fault("reading " + sectors.sector_name(n) + ": " + dsk_strerror(error));
    }
    std::fill_n(sectors.bytes.begin() + size_t{n} * size, size, uint8_t{0});
    sectors.unreadable[n] = true;
  }
}

// The diskette's layout from its size, else from its boot sector.
std::optional<std::array<uint32_t, 3>> drive_layout(uint64_t size, const uint8_t* boot) {
  struct Known {
    uint64_t kb;
    uint32_t cylinders, heads, per_track;
  };
  static constexpr Known known[] = {{160, 40, 1, 8},  {180, 40, 1, 9},   {320, 40, 2, 8},
                                    {360, 40, 2, 9},  {720, 80, 2, 9},   {1200, 80, 2, 15},
                                    {1440, 80, 2, 18}, {2880, 80, 2, 36}};
  for (const Known& k : known) {
    if (size == k.kb * 1024) return std::array{k.cylinders, k.heads, k.per_track};
  }
  if (boot == nullptr) return std::nullopt;
  const uint32_t per_track = static_cast<uint32_t>(boot[24] | boot[25] << 8);
  const uint32_t heads = static_cast<uint32_t>(boot[26] | boot[27] << 8);
  if (per_track == 0 || heads == 0 || size % (uint64_t{per_track} * heads * 512) != 0) {
    return std::nullopt;
  }
  const auto cylinders = static_cast<uint32_t>(size / (uint64_t{per_track} * heads * 512));
  if (!is_pc_diskette(cylinders, heads, per_track, 512)) return std::nullopt;
  return std::array{cylinders, heads, per_track};
}

}  // namespace

const char* format_name(ArchivalFormat format) {
  switch (format) {
    case ArchivalFormat::image_disk: return "ImageDisk";
    case ArchivalFormat::tele_disk: return "TeleDisk";
    case ArchivalFormat::copy_qm: return "CopyQM";
    case ArchivalFormat::cfi: return "CFI";
  }
  return "";
}

std::string DisketteSectors::sector_name(uint32_t n) const {
  return "sector " + std::to_string(n) + " (cylinder " +
         std::to_string(n / (heads * per_track)) + ", head " +
         std::to_string(n / per_track % heads) + ", sector " +
         std::to_string(n % per_track + 1) + ")";
}

std::optional<uint32_t> DisketteSectors::first_unreadable(uint32_t first, uint32_t number) const {
  for (uint32_t n = first; n < first + number && n < unreadable.size(); ++n) {
    if (unreadable[n]) return n;
  }
  return std::nullopt;
}

std::optional<ArchivalFormat> archival_format(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  const uint64_t size = fs::file_size(file, error);
  if (error || size > 4 * kLargestFloppyImage) return std::nullopt;
  // The signatures and a boot sector are at the start; only a file that
  // shows neither is read whole, for the track walk.
  const Bytes start = file_start(file, 1024);
  if (start.size() >= 4 && std::memcmp(start.data(), "IMD ", 4) == 0) {
    return ArchivalFormat::image_disk;
  }
  if (start.size() >= 2 && (std::memcmp(start.data(), "TD", 2) == 0 ||
                            std::memcmp(start.data(), "td", 2) == 0)) {
    return ArchivalFormat::tele_disk;
  }
  if (start.size() >= 3 && start[0] == 'C' && start[1] == 'Q' && start[2] == 0x14) {
    return ArchivalFormat::copy_qm;
  }
  if (parse_boot_sector(start.data(), start.size()) || is_early_raw_image(size, start)) {
    return std::nullopt;
  }
  const Bytes bytes = start.size() < size ? whole_file(file) : start;
  if (walk_cfi_tracks(bytes) != CfiWalk::no) return ArchivalFormat::cfi;
  return std::nullopt;
}

DisketteSectors read_archival_image(const fs::path& file, ArchivalFormat format) {
  const std::string name = fs::absolute(file).string();
  const std::string kind = std::string(format_name(format)) + " image";
  const Bytes bytes = whole_file(file);
  DisketteSectors sectors;
  sectors.source = kind;
  try {
    check_structure(bytes, format);
    // The library opens its files for writing: it is given a copy in
    // memory, so that the archival file stays as it is.
    Descriptor copy{memfd_create("diskette", MFD_CLOEXEC)};
    if (copy.fd < 0 || write(copy.fd, bytes.data(), bytes.size()) !=
                           static_cast<ssize_t>(bytes.size())) {
      throw DiskImageError(name + ": cannot be copied for reading: " + std::strerror(errno));
    }
    dsk_reportfunc_set(quiet_report, quiet_report_end);
    const ErrorCapture complaints;
    Driver driver;
    const std::string copy_path = "/proc/self/fd/" + std::to_string(copy.fd);
    dsk_err_t error = dsk_open(&driver.handle, copy_path.c_str(), driver_name(format), nullptr);
    if (error != DSK_ERR_OK) {
      std::string why = dsk_strerror(error);
      if (!why.empty() && why.back() == '.') why.pop_back();
      if (const std::string said = complaints.first_line(); !said.empty()) why += "; " + said;
      if (format == ArchivalFormat::tele_disk && bytes[0] == 't') throw Fault("its compressed data does not unpack (" + why + ")");
      throw Fault(why);
    }
    DSK_GEOMETRY geometry{};
    error = dsk_getgeom(driver.handle, &geometry);
    if (error != DSK_ERR_OK) {
      throw Fault("its layout cannot be told (" + std::string(dsk_strerror(error)) + ")");
    }
    geometry.dg_noskip = 1;  // deleted data is data: the sector reads
    // A PC diskette numbers its sectors from 1; without a readable boot
    // sector the library guesses the lowest number it finds.
    geometry.dg_secbase = 1;
    sectors.cylinders = geometry.dg_cylinders;
    sectors.heads = geometry.dg_heads;
    sectors.per_track = geometry.dg_sectors;
    sectors.sector_bytes = static_cast<uint32_t>(geometry.dg_secsize);
    if (!is_pc_diskette(sectors.cylinders, sectors.heads, sectors.per_track,
                        sectors.sector_bytes)) {
      throw Fault("no PC diskette layout (" + std::to_string(sectors.cylinders) + " cylinders, " +
                  std::to_string(sectors.heads) + " heads, " + std::to_string(sectors.per_track) +
                  " sectors of " + std::to_string(sectors.sector_bytes) + " bytes)");
    }
    read_sectors(driver.handle, geometry, sectors);
  } catch (const Fault& fault) {
    throw DiskImageError(name + ": " + kind + " damaged: " + fault.what());
  }
  return sectors;
}

void write_image_disk(const DisketteSectors& sectors, const fs::path& file) {
  const std::string name = file.string();
  auto fail = [&](const std::string& what, dsk_err_t error) {
    return DiskImageError(name + ": cannot write the ImageDisk image: " + what + ": " +
                          dsk_strerror(error));
  };
  DSK_GEOMETRY geometry{};
  const dsk_format_t standard = sectors.per_track == 18   ? FMT_1440K
                                : sectors.per_track == 15 ? FMT_1200K
                                : sectors.cylinders == 80 ? FMT_720K
                                                          : FMT_360K;
  dg_stdformat(&geometry, standard, nullptr, nullptr);
  if (geometry.dg_cylinders != sectors.cylinders || geometry.dg_heads != sectors.heads ||
      geometry.dg_sectors != sectors.per_track) {
    throw DiskImageError(name + ": no ImageDisk layout for " + std::to_string(sectors.count()) +
                         " sectors");
  }
  dsk_reportfunc_set(quiet_report, quiet_report_end);
  const ErrorCapture complaints;
  Driver driver;
  dsk_err_t error = dsk_creat(&driver.handle, name.c_str(), "imd", nullptr);
  if (error != DSK_ERR_OK) throw fail("creating it", error);
  for (uint32_t track = 0; track < sectors.cylinders * sectors.heads; ++track) {
    const uint32_t cylinder = track / sectors.heads, head = track % sectors.heads;
    error = dsk_apform(driver.handle, &geometry, cylinder, head, 0xF6);
    if (error != DSK_ERR_OK) throw fail("formatting " + track_name(cylinder, head), error);
    for (uint32_t s = 0; s < sectors.per_track; ++s) {
      const uint32_t n = track * sectors.per_track + s;
      if (sectors.unreadable[n]) continue;
      error = dsk_pwrite(driver.handle, &geometry, sectors.bytes.data() + size_t{n} * 512,
                         cylinder, head, s + 1);
      if (error != DSK_ERR_OK) throw fail("writing " + sectors.sector_name(n), error);
    }
  }
  error = dsk_close(&driver.handle);
  if (error != DSK_ERR_OK) throw fail("closing it", error);
}

bool is_block_device(const fs::path& path) {
  std::error_code error;
  return fs::is_block_file(path, error);
}

DisketteSectors read_diskette_drive(const fs::path& device) {
  const std::string name = device.string();
  Descriptor drive{::open(device.c_str(), O_RDONLY | O_CLOEXEC)};
  if (drive.fd < 0) throw DiskImageError(name + ": cannot be opened: " + std::strerror(errno));
  uint64_t size = 0;
  if (ioctl(drive.fd, BLKGETSIZE64, &size) != 0) {
    const off_t end = lseek(drive.fd, 0, SEEK_END);
    size = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  if (size == 0) throw DiskImageError(name + ": no diskette in the drive");
  uint8_t boot[512] = {};
  const bool boot_read = pread(drive.fd, boot, sizeof boot, 0) == static_cast<ssize_t>(sizeof boot);
  const auto layout = drive_layout(size, boot_read ? boot : nullptr);
  if (!layout) {
    throw DiskImageError(name + ": holds " + std::to_string(size) +
                         " bytes, of no diskette layout");
  }
  DisketteSectors sectors;
  sectors.source = "diskette drive";
  sectors.cylinders = (*layout)[0];
  sectors.heads = (*layout)[1];
  sectors.per_track = (*layout)[2];
  const size_t track_bytes = size_t{sectors.per_track} * 512;
  sectors.bytes.assign(size_t{sectors.count()} * 512, 0);
  sectors.unreadable.assign(sectors.count(), false);
  // A track at a time; where a track fails, a sector at a time, so that
  // only the failing sectors are lost.
  for (uint32_t track = 0; track < sectors.cylinders * sectors.heads; ++track) {
    uint8_t* at = sectors.bytes.data() + track * track_bytes;
    const off_t offset = static_cast<off_t>(track * track_bytes);
    if (pread(drive.fd, at, track_bytes, offset) == static_cast<ssize_t>(track_bytes)) continue;
    for (uint32_t s = 0; s < sectors.per_track; ++s) {
      const uint32_t n = track * sectors.per_track + s;
      if (pread(drive.fd, at + s * 512, 512, offset + s * 512) != 512) {
        std::fill_n(at + s * 512, 512, uint8_t{0});
        sectors.unreadable[n] = true;
      }
    }
  }
  return sectors;
}

}  // namespace emu
