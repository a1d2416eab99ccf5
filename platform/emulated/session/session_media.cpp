#include "session/session_media.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>

#include "media/fat/hard_disk_image.h"

namespace emu {

namespace {

// Every medium of every drive the machine was given.
template <typename Each>
void for_each_medium(Machine& machine, Each each) {
  auto visit = [&](char letter, size_t count) {
    for (size_t i = 0; i < count; ++i) each(machine.files.medium(letter, i));
  };
  for (const auto& [letter, media] : machine.config().drives) visit(letter, media.size());
  for (const auto& [letter, media] : machine.config().media) visit(letter, media.size());
}

HardDiskImage* image_of(Medium& medium) {
  return dynamic_cast<HardDiskImage*>(&medium);
}

// The whole of a file as a medium keeps it, or false.
bool medium_bytes(Medium& medium, const ResolvedPath& path, std::vector<uint8_t>* bytes) {
  std::unique_ptr<MediumFile> file;
  if (medium.open(path.parts, path.name, OpenMode::read, &file) != 0) return false;
  bytes->resize(file->size());
  uint32_t done = 0;
  const auto size = static_cast<uint32_t>(bytes->size());
  return file->read(0, bytes->data(), size, &done) == 0 && done == size;
}

}  // namespace

void open_hard_disks(MachineConfig& config) {
  std::map<std::filesystem::path, char> images;  // by the file itself, links followed
  for (auto it = config.drives.begin(); it != config.drives.end();) {
    const auto& [letter, media] = *it;
    std::error_code error;
    if (letter < 'C' || media.size() != 1 || !std::filesystem::is_regular_file(media[0], error)) {
      ++it;
      continue;
    }
    const std::filesystem::path file = std::filesystem::canonical(media[0], error);
    if (auto [other, fresh] = images.emplace(file, letter); !fresh) {
      throw MediaError(media[0].string() + ": is drive " + other->second + ": already; one image " +
                       "can be one drive only");
    }
    try {
      config.media[letter] = {HardDiskImage::load(media[0])};
    } catch (const DiskImageError& refused) {
      throw MediaError(refused.what());
    }
    it = config.drives.erase(it);
  }
}

void ready_media(Machine& machine) {
  for_each_medium(machine, [](Medium& medium) {
    HardDiskImage* image = image_of(medium);
    if (image == nullptr) return;
    try {
      image->checked();
    } catch (const DiskImageError& damaged) {
      throw MediaError(damaged.what());
    }
  });
}

void commit_media(Machine& machine) {
  for_each_medium(machine, [](Medium& medium) {
    if (HardDiskImage* image = image_of(medium)) image->write_back();
  });
}

ChainRequest reachable_program(Machine& machine, const ChainRequest& request) {
  ResolvedPath path;
  if (machine.files.resolve(request.dos_path, PathUse::file, &path) != 0) return request;
  Medium& medium = machine.files.medium(path.drive, machine.files.current_medium(path.drive));
  if (image_of(medium) == nullptr) return request;
  std::vector<uint8_t> bytes;
  if (!medium_bytes(medium, path, &bytes)) return request;
  // Not closed on exec: a script's interpreter opens it by this path.
  const int fd = memfd_create(path.name.c_str(), 0);
  if (fd < 0) return request;
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return request;
  }
  ChainRequest reachable = request;
  reachable.host_path = "/proc/self/fd/" + std::to_string(fd);
  return reachable;
}

}  // namespace emu
