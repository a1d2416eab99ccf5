/*
 * Turns a diskette image into a medium in memory. read_image offers the path to
 * read_sector_diskette first, and a null answer sends it on to be loaded as raw bytes.
 * read_image_bytes then settles the layout, from the boot sector or else from the FAT's media
 * byte, and has read_fat_volume fill the medium. Refusals made here are DiskImageErrors that begin
 * with the image's path.
 */
#include "media/fat/disk_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "media/fat/diskette_reader.h"
#include "media/fat/fat_geometry.h"
#include "media/fat/fat_volume.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The layouts of the earliest diskettes, which have no parameter block: the
// media byte at the start of the FAT tells them apart.
std::optional<FatGeometry> early_geometry(std::span<const uint8_t> image) {
  // Byte 512, read below, opens the FAT right after the one boot sector, so 513 bytes are the
  // least that will do.
  if (image.size() < 513) return std::nullopt;
  struct Early {
    uint8_t media;
    uint32_t kb, per_cluster, root_entries, per_fat;
  };
  static constexpr Early formats[] = {
      {0xFE, 160, 1, 64, 1}, {0xFC, 180, 1, 64, 2}, {0xFF, 320, 2, 112, 1}, {0xFD, 360, 2, 112, 2}};
  for (const Early& f : formats) {
    // Media byte and exact size must both agree: 0xFD with 368640 bytes (360 * 1024) gives 720
    // sectors of 512 bytes.
    if (image[512] == f.media && image.size() == f.kb * 1024) {
      return FatGeometry{512, f.per_cluster, 1, 2, f.root_entries, f.kb * 2, f.per_fat};
    }
  }
  return std::nullopt;
}

}  // namespace

bool is_image_medium(const fs::path& medium) {
  // With an error code given, a missing path answers false instead of throwing.
  std::error_code error;
  return fs::is_regular_file(medium, error) || fs::is_block_file(medium, error);
}

std::shared_ptr<MemoryMedium> read_image_bytes(std::span<const uint8_t> bytes,
                                              const fs::path& origin) {
  auto refuse = [&](const std::string& problem) {
    return DiskImageError(origin.string() + ": " + problem);
  };
  if (const std::string problem = diskette_size_problem(bytes); !problem.empty()) {
    throw refuse(problem);
  }
  std::optional<FatGeometry> geometry = parse_boot_sector(bytes.data(), bytes.size());
  if (!geometry) geometry = early_geometry(bytes);
  if (!geometry) throw refuse("not a FAT diskette image: it gives no diskette layout");
  auto medium = std::make_shared<MemoryMedium>(origin, true);
  // The medium is filled in place, so on damage the throw discards a partly filled one.
  if (const std::string damage = read_fat_volume(bytes, *geometry, *medium); !damage.empty()) {
    throw refuse("damaged: " + damage);
  }
  return medium;
}

std::shared_ptr<MemoryMedium> read_image(const fs::path& image) {
  if (auto diskette = read_sector_diskette(image)) return diskette;
  const fs::path absolute = fs::absolute(image);
  auto refuse = [&](const std::string& problem) {
    return DiskImageError(absolute.string() + ": " + problem);
  };
  std::error_code error;
  const uint64_t size = fs::file_size(image, error);
  if (error) throw refuse("cannot be read: " + error.message());
  if (size > kLargestFloppyImage) {  // refused before it is read
    throw refuse("too large for a diskette image (" + std::to_string(size) + " bytes)");
  }
  Bytes bytes(size);
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? -1 : pread(fd, bytes.data(), bytes.size(), 0);
  // Kept before close, which may change errno.
  const int read_error = errno;
  if (fd >= 0) ::close(fd);
  if (got < 0) throw refuse("its boot sector cannot be read: " + std::string(std::strerror(read_error)));
  // A shorter read cuts the vector, so its zero fill is not taken for content.
  bytes.resize(static_cast<size_t>(got));
  return read_image_bytes(bytes, absolute);
}

}  // namespace emu
