/*
 * Moves hard-disk drives that lie on image files from the configuration's folder drives to its
 * media, then works on those images through the machine. attach_hard_disk_images changes the
 * configuration, so it must run before the machine is built from it; the other functions find the
 * images again by drive letter and pass over media of another kind.
 */
#include "image_drives.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>

#include "media/fat/hard_disk_image.h"
#include "options.h"

namespace launcher {

namespace {

// Null when the drive's current medium is of another kind: dynamic_cast on a pointer gives null
// instead of throwing.
emu::HardDiskImage* image_of(emu::Machine& machine, char letter) {
  return dynamic_cast<emu::HardDiskImage*>(
      &machine.files.medium(letter, machine.files.current_medium(letter)));
}

}  // namespace

void attach_hard_disk_images(emu::MachineConfig& config) {
  std::map<std::filesystem::path, char> images;  // by the file itself, links followed
  for (auto it = config.drives.begin(); it != config.drives.end();) {
    const auto& [letter, media] = *it;
    std::error_code error;
    if (letter < 'C' || media.size() != 1 || !std::filesystem::is_regular_file(media[0], error)) {
      ++it;
      continue;
    }
    // Two links to one file give the same key, so C=hd.img and D=link-to-hd.img are refused;
    // otherwise each drive would write its own copy back over the other's.
    const std::filesystem::path file = std::filesystem::canonical(media[0], error);
    if (auto [other, fresh] = images.emplace(file, letter); !fresh) {
      throw OptionsError(media[0].string() + ": is drive " + other->second + ": already; one image " +
                         "can be one drive only");
    }
    try {
      config.media[letter] = {emu::HardDiskImage::load(media[0])};
    } catch (const emu::DiskImageError& refused) {
      throw OptionsError(refused.what());
    }
    // Must come last, as letter and media refer into the erased entry. It returns the next entry,
    // which is why the loop's head has no step.
    it = config.drives.erase(it);
  }
}

void check_hard_disk_images(emu::Machine& machine) {
  for (const auto& [letter, media] : machine.config().media) {
    emu::HardDiskImage* image = image_of(machine, letter);
    if (image == nullptr) continue;
    try {
      image->checked();
    } catch (const emu::DiskImageError& damaged) {
      throw OptionsError(damaged.what());
    }
  }
}

void write_back_images(emu::Machine& machine) {
  for (const auto& [letter, media] : machine.config().media) {
    if (emu::HardDiskImage* image = image_of(machine, letter)) image->write_back();
  }
}

emu::ChainRequest reachable_program(emu::Machine& machine, const emu::ChainRequest& request) {
  emu::ResolvedPath path;
  if (machine.files.resolve(request.dos_path, emu::PathUse::file, &path) != 0) return request;
  emu::HardDiskImage* image = image_of(machine, path.drive);
  if (image == nullptr) return request;
  // With parts {QZ5} and name SETUPQZ.COM the image is asked for QZ5\SETUPQZ.COM, without a drive
  // letter.
  std::string dos_path;
  for (const std::string& part : path.parts) dos_path += part + "\\";
  const std::vector<uint8_t>* bytes = image->file_bytes(dos_path + path.name);
  if (bytes == nullptr) return request;
  // Not closed on exec: a script's interpreter opens it by this path.
  const int fd = memfd_create(path.name.c_str(), 0);
  if (fd < 0) return request;
  if (write(fd, bytes->data(), bytes->size()) != static_cast<ssize_t>(bytes->size())) {
    close(fd);
    return request;
  }
  emu::ChainRequest reachable = request;
  // The descriptor stays open on success, since this path leads to the bytes only while it is
  // open.
  reachable.host_path = "/proc/self/fd/" + std::to_string(fd);
  return reachable;
}

}  // namespace launcher
