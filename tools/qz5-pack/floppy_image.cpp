/*
 * Makes and fills floppy images by running the mtools programs mformat, mcopy and mattrib. Every
 * run goes through run_or_fail, which adds the image's arguments and turns a failed command into
 * an OutputError naming the image. An image must be formatted before files are copied to it, and
 * the layout is read back from its boot sector, not assumed from the size.
 */
#include "floppy_image.h"

#include <array>
#include <cstdio>
#include <fstream>

#include "media/fat/disk_image_tools.h"
#include "scratch.h"
#include "errors.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

// Short names only: the diskettes are for DOS.
const std::vector<std::string> kNoLongNames = {"MTOOLS_NO_VFAT=1"};

// The order matters: the program and its options, then the arguments that select the image, then
// the paths the command works on.
void run_or_fail(std::vector<std::string> argv, const fs::path& image,
                 const std::vector<std::string>& tail) {
  const auto image_args = emu::mtools::image_arguments(image);
  argv.insert(argv.end(), image_args.begin(), image_args.end());
  argv.insert(argv.end(), tail.begin(), tail.end());
  const emu::mtools::Result result = emu::mtools::run(argv, kNoLongNames);
  if (result.status != 0) {
    throw OutputError(image.string(),
                      argv.front() + " failed: " + emu::mtools::failure_text(result));
  }
}

}  // namespace

emu::FatGeometry format_image(const fs::path& image, unsigned kb, uint32_t serial) {
  char serial_text[16];
  std::snprintf(serial_text, sizeof serial_text, "%08X", serial);
  run_or_fail({"mformat", "-C", "-f", std::to_string(kb), "-N", serial_text}, image, {"::"});
  std::array<uint8_t, 512> sector{};
  std::ifstream in(image, std::ios::binary);
  in.read(reinterpret_cast<char*>(sector.data()), sector.size());
  const auto geometry = emu::parse_boot_sector(sector.data(), sector.size());
  // A read of fewer than 512 bytes also leaves the stream failed, so a cut-off sector is refused
  // here.
  if (!in || !geometry) throw OutputError(image.string(), "mformat wrote no usable boot sector");
  // mformat ends well even where the disk took only part of the image.
  std::error_code error;
  const uint64_t size = fs::file_size(image, error);
  if (size < geometry->image_bytes()) {
    throw OutputError(image.string(), "mformat could write only " + std::to_string(size) +
                                          " of its " + std::to_string(geometry->image_bytes()) +
                                          " bytes (is the disk full?)");
  }
  return *geometry;
}

emu::FatGeometry format_geometry(unsigned kb) {
  const ScratchFolder scratch("qz5-pack");
  // The serial can be 0, since only the layout is kept.
  return format_image(scratch.path() / "format.img", kb, 0);
}

void copy_to_image(const fs::path& image, const std::vector<fs::path>& files,
                   const std::vector<std::string>& read_only_names) {
  if (files.empty()) return;
  std::vector<std::string> tail;
  // An absolute path starts with a slash, so mcopy cannot take a file's name for an option or a
  // drive.
  for (const fs::path& file : files) tail.push_back(fs::absolute(file).string());
  tail.emplace_back("::/");
  run_or_fail({"mcopy", "-m", "-n"}, image, tail);
  // mattrib is run only when it has names to work on.
  if (read_only_names.empty()) return;
  std::vector<std::string> names;
  for (const std::string& name : read_only_names) names.push_back("::/" + name);
  run_or_fail({"mattrib", "+r"}, image, names);
}

}  // namespace qz5pack
