#include "media/fat/disk_image.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "media/fat/diskette_reader.h"
#include "media/fat/fat_checker.h"
#include "media/fat/fat_geometry.h"
#include "media/fat/fat_volume.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The layouts of the earliest diskettes, which have no parameter block: the
// media byte at the start of the FAT tells them apart.
std::optional<FatGeometry> early_geometry(const Bytes& image) {
  if (image.size() < 513) return std::nullopt;
  struct Early {
    uint8_t media;
    uint32_t kb, per_cluster, root_entries, per_fat;
  };
  static constexpr Early formats[] = {
      {0xFE, 160, 1, 64, 1}, {0xFC, 180, 1, 64, 2}, {0xFF, 320, 2, 112, 1}, {0xFD, 360, 2, 112, 2}};
  for (const Early& f : formats) {
    if (image[512] == f.media && image.size() == f.kb * 1024) {
      return FatGeometry{512, f.per_cluster, 1, 2, f.root_entries, f.kb * 2, f.per_fat};
    }
  }
  return std::nullopt;
}

}  // namespace

bool is_image_medium(const fs::path& medium) {
  std::error_code error;
  return fs::is_regular_file(medium, error) || fs::is_block_file(medium, error);
}

std::shared_ptr<MemoryMedium> read_image(const fs::path& image) {
  if (auto diskette = read_sector_diskette(image)) return diskette;
  const fs::path absolute = fs::absolute(image);
  auto refuse = [&](const std::string& problem) {
    return DiskImageError(absolute.string() + ": " + problem);
  };
  if (const std::string problem = image_size_problem(image); !problem.empty()) {
    throw refuse(problem);
  }
  std::ifstream in(image, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && !in) throw refuse("cannot be read");
  std::optional<FatGeometry> geometry = parse_boot_sector(bytes.data(), bytes.size());
  if (!geometry) geometry = early_geometry(bytes);
  if (!geometry) throw refuse("not a FAT diskette image: it gives no diskette layout");
  auto medium = std::make_shared<MemoryMedium>(absolute, true);
  if (const std::string damage = read_fat_volume(bytes, *geometry, *medium); !damage.empty()) {
    throw refuse("damaged: " + damage);
  }
  if (const std::string findings = fat_checker_findings(image); !findings.empty()) {
    throw refuse(findings);
  }
  return medium;
}

}  // namespace emu
