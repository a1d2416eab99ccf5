// Handles: create, open, close, read, write and move the file pointer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos_files.h"
#include "media/host_entries.h"
#include "dos/dos_names.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

constexpr uint8_t attributes_kept =
    DOS_ATTR_READ_ONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

uint64_t host_size(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Programs get the host's execute bits wherever they have read bits, so the
// host can start them.
void make_executable(int fd) {
  struct stat info {};
  if (fstat(fd, &info) == 0) fchmod(fd, info.st_mode | ((info.st_mode & 0444) >> 2));
}

// A transfer stays inside the segment of its far address.
uint16_t within_segment(uint16_t offset, uint16_t count) {
  return static_cast<uint16_t>(std::min<uint32_t>(count, 0x10000U - offset));
}

}  // namespace

int DosFiles::free_handle() const {
  for (unsigned i = 0; i < handle_count; ++i) {
    if (handles_[i].kind == Handle::Kind::free) return static_cast<int>(i);
  }
  return -1;
}

DosFiles::Handle* DosFiles::file_handle(uint16_t handle) {
  if (handle >= handle_count || handles_[handle].kind == Handle::Kind::free) return nullptr;
  return &handles_[handle];
}

uint16_t DosFiles::create(const char* name, uint16_t attributes, uint16_t* handle) {
  if (activity_listener_) activity_listener_();
  if (uint16_t fault = machine_.faults.take(Service::create)) return fault;
  const int slot = free_handle();
  if (slot < 0) return DOS_ERR_TOO_MANY_OPEN;
  ResolvedPath path;
  if (uint16_t error = resolve(name, PathUse::file, &path)) return error;
  if (path.name.empty()) return DOS_ERR_PATH_NOT_FOUND;
  if ((attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY)) != 0) return DOS_ERR_ACCESS_DENIED;
  if (path.escapes || path.is_directory) return DOS_ERR_ACCESS_DENIED;
  if (write_protected(path.drive)) return DOS_ERR_WRITE_PROTECT;
  if (path.exists && (attributes_of(path.host, false) & DOS_ATTR_READ_ONLY) != 0) {
    return DOS_ERR_ACCESS_DENIED;
  }
  const bool program = dosname::is_executable(path.name);
  const int fd =
      ::open(path.host.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, program ? 0777 : 0666);
  if (fd < 0) return host::dos_error(errno);
  machine_.faults.release_space(path.drive, host_size(fd));
  if (ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return host::dos_error(error);
  }
  if (program) make_executable(fd);
  // DOS marks every new or rewritten file for the archive.
  store_attributes(path.host, (attributes & attributes_kept) | DOS_ATTR_ARCHIVE, false);
  Handle& h = handles_[slot];
  h = Handle{};
  h.kind = Handle::Kind::file;
  h.fd = fd;
  h.access = DOS_ACCESS_READ_WRITE;
  h.drive = path.drive;
  h.write_protected = false;
  h.host = path.host;
  *handle = static_cast<uint16_t>(slot);
  return 0;
}

uint16_t DosFiles::open(const char* name, uint8_t access, uint16_t* handle) {
  if (activity_listener_) activity_listener_();
  if (uint16_t fault = machine_.faults.take(Service::open)) return fault;
  access &= 0x07;  // the bits above choose sharing and inheritance
  if (access > DOS_ACCESS_READ_WRITE) return DOS_ERR_BAD_ACCESS;
  const int slot = free_handle();
  if (slot < 0) return DOS_ERR_TOO_MANY_OPEN;
  ResolvedPath path;
  if (uint16_t error = resolve(name, PathUse::file, &path)) return error;
  if (path.is_directory) return DOS_ERR_ACCESS_DENIED;
  if (!path.exists) return DOS_ERR_FILE_NOT_FOUND;
  if (access != DOS_ACCESS_READ && (attributes_of(path.host, false) & DOS_ATTR_READ_ONLY) != 0) {
    return DOS_ERR_ACCESS_DENIED;
  }
  const int flags = access == DOS_ACCESS_READ    ? O_RDONLY
                    : access == DOS_ACCESS_WRITE ? O_WRONLY
                                                 : O_RDWR;
  const int fd = ::open(path.host.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return host::dos_error(errno);
  Handle& h = handles_[slot];
  h = Handle{};
  h.kind = Handle::Kind::file;
  h.fd = fd;
  h.access = access;
  h.drive = path.drive;
  h.write_protected = write_protected(path.drive);
  h.host = path.host;
  *handle = static_cast<uint16_t>(slot);
  return 0;
}

uint16_t DosFiles::close(uint16_t handle) {
  if (uint16_t fault = machine_.faults.take(Service::close)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  if (h->kind == Handle::Kind::file) {
    if (h->written) {
      const uint16_t attributes = attributes_of(h->host, false);
      if ((attributes & DOS_ATTR_ARCHIVE) == 0) {
        store_attributes(h->host, attributes | DOS_ATTR_ARCHIVE, false);
      }
    }
    if (h->stamped) apply_stamp(*h);  // writes after 57h/01 do not change it
    ::close(h->fd);
  }
  *h = Handle{};
  return 0;
}

uint16_t DosFiles::read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                        uint16_t* moved) {
  if (uint16_t fault = machine_.faults.take(Service::read)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  *moved = 0;
  if (h->kind == Handle::Kind::device) return 0;  // no input waits on the devices
  if (h->access == DOS_ACCESS_WRITE) return DOS_ERR_ACCESS_DENIED;
  count = within_segment(offset, count);
  if (uint16_t bad = machine_.faults.read_error(h->host, h->position, count)) return bad;
  uint8_t* target = machine_.memory.data() + far_linear(segment, offset);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = pread(h->fd, target + done, count - done, h->position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && done == 0) return host::dos_error(errno);
    if (n <= 0) break;  // the end, or an error after some bytes, which count
    done += static_cast<uint32_t>(n);
  }
  h->position += done;
  *moved = static_cast<uint16_t>(done);
  if (read_listener_) read_listener_();
  return 0;
}

// How many of count bytes at the file position fit in the drive's free space.
uint32_t DosFiles::allowed_growth(const Handle& file, uint32_t count) const {
  count = std::min<uint32_t>(count, 0xFFFFFFFFU - file.position);  // DOS files end at 4 GB
  const auto free = machine_.faults.free_space(file.drive);
  if (!free) return count;
  const uint64_t end_allowed = host_size(file.fd) + *free;
  if (end_allowed <= file.position) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(count, end_allowed - file.position));
}

uint16_t DosFiles::write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                         uint16_t* moved) {
  if (uint16_t fault = machine_.faults.take(Service::write)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  *moved = 0;
  count = within_segment(offset, count);
  const uint8_t* source = machine_.memory.data() + far_linear(segment, offset);
  if (h->kind == Handle::Kind::device) return write_device(handle, source, count, moved);
  if (h->access == DOS_ACCESS_READ) return DOS_ERR_ACCESS_DENIED;
  if (h->write_protected) return DOS_ERR_WRITE_PROTECT;
  const uint64_t size_before = host_size(h->fd);
  if (count == 0) {  // DOS cuts or extends the file to the file pointer
    if (ftruncate(h->fd, h->position) != 0) return host::dos_error(errno);
    if (h->position < size_before) {
      machine_.faults.release_space(h->drive, size_before - h->position);
    } else {
      machine_.faults.use_space(h->drive, h->position - size_before);
    }
    h->written = true;
    return 0;
  }
  const uint32_t allowed = allowed_growth(*h, count);
  uint32_t done = 0;
  while (done < allowed) {
    const ssize_t n = pwrite(h->fd, source + done, allowed - done, h->position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ENOSPC) break;  // a full disk writes what fits
    if (n < 0) {
      if (done == 0) return host::dos_error(errno);
      break;
    }
    done += static_cast<uint32_t>(n);
  }
  const uint64_t end = static_cast<uint64_t>(h->position) + done;
  if (end > size_before) machine_.faults.use_space(h->drive, end - size_before);
  h->position += done;
  h->written = h->written || done > 0;
  *moved = static_cast<uint16_t>(done);
  return 0;
}

uint16_t DosFiles::write_device(uint16_t handle, const uint8_t* bytes, uint16_t count,
                                uint16_t* moved) {
  if (handle == 1 || handle == 2) {
    machine_.program.print(std::string_view(reinterpret_cast<const char*>(bytes), count));
  }
  *moved = count;
  return 0;
}

uint16_t DosFiles::seek(uint16_t handle, uint8_t origin, uint32_t distance, uint32_t* position) {
  if (uint16_t fault = machine_.faults.take(Service::seek)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  if (origin > DOS_SEEK_END) return DOS_ERR_FUNCTION;
  if (h->kind == Handle::Kind::device) {
    *position = 0;
    return 0;
  }
  uint32_t base = 0;
  if (origin == DOS_SEEK_CURRENT) base = h->position;
  if (origin == DOS_SEEK_END) base = static_cast<uint32_t>(host_size(h->fd));
  // The distance is a signed 32-bit number; DOS lets the sum wrap.
  h->position = base + distance;
  *position = h->position;
  return 0;
}

}  // namespace emu
