#include "media/fat/diskette_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "media/fat/disk_image.h"
#include "media/memory_medium.h"

namespace emu {

namespace {

// A drive with no diskette that can be read: every path is missing.
class EmptyDrive : public MemoryMedium {
 public:
  using MemoryMedium::MemoryMedium;
  bool present() override { return false; }
};

// FNV-1a over bytes, continuing from hash.
uint64_t mix(uint64_t hash, const void* bytes, size_t count) {
  const auto* at = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) hash = (hash ^ at[i]) * 0x100000001B3ULL;
  return hash;
}

std::string clock_time(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  std::array<char, 16> text{};
  std::strftime(text.data(), text.size(), "%H:%M:%S", &local);
  return text.data();
}

}  // namespace

DisketteSource::DisketteSource(std::filesystem::path path) : path_(std::move(path)) {
  fingerprint_ = fingerprint();
  medium_ = read_image(path_);
  describe();
}

void DisketteSource::describe() {
  contents_ = std::to_string(medium_->list({})->size()) + " entries, read at " +
              clock_time(std::time(nullptr));
}

// What the path holds, in a number: an image file's whole content (a few
// MB at most) and a drive's first 64 sectors, where a diskette's boot
// sector, FATs and root directory lie. 0 when nothing can be read.
uint64_t DisketteSource::fingerprint() const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info {};
  const bool device = fstat(fd, &info) == 0 && S_ISBLK(info.st_mode);
  uint64_t hash = 0xCBF29CE484222325ULL;
  std::array<uint8_t, 32768> block{};
  size_t total = 0;
  for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) {
    hash = mix(hash, block.data(), static_cast<size_t>(got));
    total += static_cast<size_t>(got);
    if (device || total > 4 * 2880 * 1024) break;
  }
  ::close(fd);
  return total == 0 ? 0 : hash;
}

void DisketteSource::read() {
  try {
    medium_ = read_image(path_);
    describe();
  } catch (const DiskImageError& refused) {
    medium_ = std::make_shared<EmptyDrive>(path_, true);
    const std::string why = refused.what();
    const std::string prefix = std::filesystem::absolute(path_).string() + ": ";
    contents_ = why.rfind(prefix, 0) == 0 ? why.substr(prefix.size()) : why;
  }
}

bool DisketteSource::reread_if_changed() {
  const uint64_t now = fingerprint();
  if (now == fingerprint_) return false;
  fingerprint_ = now;
  if (now == 0) {
    medium_ = std::make_shared<EmptyDrive>(path_, true);
    contents_ = "no diskette";
  } else {
    read();
  }
  return true;
}

}  // namespace emu
