#include "media/open_medium.h"

#include "media/fat/disk_image.h"
#include "media/fat/hard_disk_image.h"
#include "media/host/host_folder.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

bool is_hard_disk_letter(char drive) { return drive >= 'C' && drive <= 'Z'; }

// The image file itself, so that two names of one file are seen as one.
fs::path image_file(const fs::path& path) {
  std::error_code error;
  const fs::path file = fs::canonical(path, error);
  return error ? fs::absolute(path) : file;
}

}  // namespace

std::shared_ptr<Medium> open_medium(char drive, const fs::path& path) {
  if (!is_image_medium(path)) {
    // A hard disk's folder is the run's to change; a diskette's is read.
    return std::make_shared<HostFolder>(
        path, is_hard_disk_letter(drive) ? HostFolder::Use::changes : HostFolder::Use::reads);
  }
  if (is_hard_disk_letter(drive)) return HardDiskImage::load(path);
  return read_image(path);  // read out once, when it goes into the drive
}

DriveMedia open_media(const std::map<char, std::vector<fs::path>>& drives) {
  DriveMedia media;
  std::map<fs::path, char> images;  // hard-disk images by their files
  auto open_drive = [&](char letter, const std::vector<fs::path>& paths) {
    std::vector<std::shared_ptr<Medium>>& opened = media[letter];
    for (const fs::path& path : paths) {
      if (is_hard_disk_letter(letter) && is_image_medium(path)) {
        if (auto [other, fresh] = images.emplace(image_file(path), letter); !fresh) {
          throw DiskImageError(path.string() + ": is drive " + other->second +
                               ": already; one image can be one drive only");
        }
      }
      opened.push_back(open_medium(letter, path));
    }
  };
  for (bool hard_disks : {true, false}) {
    for (const auto& [letter, paths] : drives) {
      if (is_hard_disk_letter(letter) == hard_disks) open_drive(letter, paths);
    }
  }
  return media;
}

}  // namespace emu
