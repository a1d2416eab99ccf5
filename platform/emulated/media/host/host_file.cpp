/*
 * Owns one descriptor and does its input and output at explicit positions, so no file offset is
 * kept between calls. Two pieces of knowledge save host calls: a stat, good while known_in_ equals
 * the shared call counter, and the file's last known end, which outlives the call and lets read
 * stop early. Whatever changes the file calls changed() first, which drops the stat even if the
 * change then fails.
 */
#include "media/host/host_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "media/host/host_entries.h"
#include "platform/pc.h"

namespace emu {

HostFile::HostFile(int fd, std::filesystem::path path, std::shared_ptr<HostAttributes> attributes,
                   std::shared_ptr<const uint64_t> calls, const struct stat* opened)
    : fd_(fd),
      path_(std::move(path)),
      attributes_(std::move(attributes)),
      calls_(std::move(calls)) {
  if (opened != nullptr) {
    known_ = *opened;
    known_in_ = *calls_;
    known_end_ = static_cast<uint64_t>(opened->st_size);
  }
}

HostFile::~HostFile() {
  // After release() the descriptor is the caller's, and nothing is closed here.
  if (fd_ >= 0) ::close(fd_);
}

int HostFile::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int HostFile::stat(struct stat* info) {
  if (known_in_ != *calls_) {
    if (fstat(fd_, &known_) != 0) return -1;
    known_in_ = *calls_;
    known_end_ = static_cast<uint64_t>(known_.st_size);
  }
  *info = known_;
  return 0;
}

uint16_t HostFile::read(uint32_t position, uint8_t* bytes, uint32_t count, uint32_t* done) {
  const auto read_at = [this](uint8_t* to, uint32_t length, uint64_t at) {
    return pread(fd_, to, length, static_cast<off_t>(at));
  };
  // With known_end_ 100, a read of 50 at 80 gets 20 bytes and stops there, without a second pread
  // to learn of the end.
  const int64_t got = host::read_fully(read_at, position, bytes, count, known_end_);
  if (got < 0) return host::dos_error(errno);
  *done = static_cast<uint32_t>(got);
  return 0;
}

uint16_t HostFile::write(uint32_t position, const uint8_t* bytes, uint32_t count, uint32_t* done) {
  changed();
  uint32_t put = 0;
  while (put < count) {
    // Widened before adding, so a position near 4 GiB does not wrap.
    const ssize_t n = pwrite(fd_, bytes + put, count - put, off_t{position} + put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ENOSPC) break;  // a full disk writes what fits
    if (n < 0) {
      // Once some bytes are written, an error shows only as a short count in done.
      if (put == 0) return host::dos_error(errno);
      break;
    }
    put += static_cast<uint32_t>(n);
  }
  extended_to(uint64_t{position} + put);
  *done = put;
  return 0;
}

// Grown by its own write, as far as the file's end is known.
void HostFile::extended_to(uint64_t end) {
  // From a known end of 100, a write ending at 80 leaves 100 and one ending at 130 gives 130.
  if (known_end_ != UINT64_MAX) known_end_ = std::max(known_end_, end);
}

// Asks the host each time, and refreshes the end that read relies on; a failed stat gives 0.
uint64_t HostFile::size() const {
  struct stat info {};
  if (fstat(fd_, &info) != 0) return 0;
  known_end_ = static_cast<uint64_t>(info.st_size);
  return known_end_;
}

uint16_t HostFile::resize(uint32_t size) {
  changed();
  if (ftruncate(fd_, size) != 0) return host::dos_error(errno);
  known_end_ = size;
  return 0;
}

void HostFile::set_modified(std::time_t when) {
  changed();
  const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  futimens(fd_, times);
}

std::optional<uint8_t> HostFile::attributes() {
  struct stat info {};
  if (stat(&info) != 0) return std::nullopt;
  return attributes_->shown(path_, info, fd_);
}

std::optional<uint16_t> HostFile::set_attributes(uint8_t attributes) {
  struct stat info {};
  if (stat(&info) != 0) return host::dos_error(errno);
  if (info.st_nlink > 1) return DOS_ERR_ACCESS_DENIED;  // may be a file outside the folder
  // info is a copy, so it still serves store after the kept stat is dropped.
  changed();
  return attributes_->store(fd_, path_, attributes, info);
}

}  // namespace emu
