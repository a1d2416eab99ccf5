/*
 * Readies and commits the media through the machine's files, turning a damaged image into a
 * MediaError. For a chain, it copies a program held on an in-memory medium into an anonymous
 * memory file that the host can open by path.
 */
#include "session/session_media.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace emu {

namespace {

// The whole of a file as a medium keeps it, or false.
bool medium_bytes(Medium& medium, const ResolvedPath& path, std::vector<uint8_t>* bytes) {
  std::unique_ptr<MediumFile> file;
  if (medium.open(path.parts, path.name, OpenMode::read, &file) != 0) return false;
  bytes->resize(file->size());
  uint32_t done = 0;
  const auto size = static_cast<uint32_t>(bytes->size());
  // A short read counts as failure, so a truncated program is never passed on.
  return file->read(0, bytes->data(), size, &done) == 0 && done == size;
}

}  // namespace

void ready_media(Machine& machine) {
  try {
    machine.files.ready_media();
  } catch (const DiskImageError& damaged) {
    throw MediaError(damaged.what());
  }
}

void commit_media(Machine& machine) { machine.files.commit_media(); }

// Each step that fails returns the request unchanged, with the host path it came with.
ChainRequest reachable_program(Machine& machine, const ChainRequest& request) {
  ResolvedPath path;
  if (machine.files.resolve(request.dos_path, PathUse::file, &path) != 0) return request;
  Medium& medium = machine.files.medium(path.drive, machine.files.current_medium(path.drive));
  if (!medium.in_memory()) return request;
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
  // The descriptor stays open on success because this path works only while it does.
  reachable.host_path = "/proc/self/fd/" + std::to_string(fd);
  return reachable;
}

}  // namespace emu
