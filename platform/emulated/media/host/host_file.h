// An open file of a host folder: reads and writes at positions of the
// descriptor the folder opened beneath its root.
//
// The folder's stat of what it opened serves the rest of that DOS call (the
// archive mark of a create, the read-only check of an open for writing), so
// one call asks the host once; any later call, or a change the file makes
// itself, asks again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "media/host/host_attributes.h"
#include "media/medium.h"

namespace emu {

class HostFile : public MediumFile {
 public:
  // calls counts the folder's DOS calls; opened is the stat taken of fd in
  // the current one, or nullptr when none holds.
  HostFile(int fd, std::filesystem::path path, std::shared_ptr<HostAttributes> attributes,
           std::shared_ptr<const uint64_t> calls, const struct stat* opened);
  ~HostFile() override;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  uint16_t read(uint32_t position, uint8_t* bytes, uint32_t count, uint32_t* done) override;
  // A full disk writes what fits, as DOS does.
  uint16_t write(uint32_t position, const uint8_t* bytes, uint32_t count, uint32_t* done) override;
  uint64_t size() const override;
  uint16_t resize(uint32_t size) override;
  void set_modified(std::time_t when) override;
  const std::filesystem::path& where() const override { return path_; }
  std::optional<uint8_t> attributes() override;
  // Refused, as by name, once the file has other links.
  std::optional<uint16_t> set_attributes(uint8_t attributes) override;

 private:
  // The file's stat, as taken in this DOS call or asked now.
  int stat(struct stat* info);
  void changed() { known_in_ = 0; }

  int fd_;
  std::filesystem::path path_;
  std::shared_ptr<HostAttributes> attributes_;
  std::shared_ptr<const uint64_t> calls_;
  struct stat known_ {};
  uint64_t known_in_ = 0;  // the call known_ was taken in; 0 for none
};

}  // namespace emu
