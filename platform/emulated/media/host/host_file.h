// An open file of a host folder: reads and writes at positions of the
// descriptor the folder opened beneath its root.
#pragma once

#include <filesystem>
#include <memory>

#include "media/host/host_attributes.h"
#include "media/medium.h"

namespace emu {

class HostFile : public MediumFile {
 public:
  HostFile(int fd, std::filesystem::path path, std::shared_ptr<HostAttributes> attributes)
      : fd_(fd), path_(std::move(path)), attributes_(std::move(attributes)) {}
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
  int fd_;
  std::filesystem::path path_;
  std::shared_ptr<HostAttributes> attributes_;
};

}  // namespace emu
