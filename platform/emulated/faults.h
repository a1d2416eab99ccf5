// Failures on demand, for tests: the emulated DOS asks the plan before it
// does the work, so the system sees these exactly as real failures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace emu {

// The DOS and program services of the seam that can fail.
enum class Service {
  find_first,
  find_next,
  create,
  open,
  close,
  read,
  write,
  seek,
  get_attributes,
  set_attributes,
  set_file_time,
  make_dir,
  change_dir,
  alloc,
  free,
  resize,
  chain,
};

class FaultPlan {
 public:
  // The call of the service after `after` further ones fails with error.
  void fail_next(Service service, uint16_t error, unsigned after = 0);
  // Caps the bytes that writes may still add to the drive's files. Writes
  // then move what fits and report the shorter count.
  void limit_free_space(char drive, uint64_t bytes);
  // Every read that covers byte `offset` of the host file fails with error,
  // as a bad sector would (30 is DOS's read fault).
  void fail_read_at(const std::filesystem::path& host_file, uint32_t offset, uint16_t error = 30);
  void clear();

  // For the emulated DOS: the error this call of the service must give, or 0.
  uint16_t take(Service service);
  // The service calls asked about so far, so that a test can bound them.
  uint64_t calls() const { return calls_; }
  std::optional<uint64_t> free_space(char drive) const;
  void use_space(char drive, uint64_t bytes);
  void release_space(char drive, uint64_t bytes);
  // The error of a read of count bytes at position, or 0.
  uint16_t read_error(const std::filesystem::path& host_file, uint32_t position,
                      uint32_t count) const;

 private:
  struct Pending {
    Service service;
    uint16_t error;
    unsigned after;
  };
  struct BadByte {
    std::filesystem::path file;
    uint32_t offset;
    uint16_t error;
  };
  std::vector<Pending> pending_;
  std::map<char, uint64_t> free_space_;
  std::vector<BadByte> bad_bytes_;
  uint64_t calls_ = 0;
};

}  // namespace emu
