// An open file of a host folder: reads and writes at positions of the
// descriptor the folder opened beneath its root.
//
// The folder's stat of what it opened serves the rest of that DOS call (the
// archive mark of a create, the read-only check of an open for writing), so
// one call asks the host once; any later call, or a change the file makes
// itself, asks again.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "media/host/host_attributes.h"
#include "media/host/host_listing.h"
#include "media/medium.h"

namespace emu {

namespace host {

// Reads up to count bytes at position through read_at, which reads as
// pread(2) does. A read that comes back short is asked on, as some file
// systems read in parts, until one gives nothing; but one that stopped
// right at known_end, where the file was last known to end, is at its end
// and asking again would only say so. (Past it, the file has grown since:
// asked on.) Bytes read before an error count; an error before any gives
// -1 and errno.
template <typename ReadAt>
int64_t read_fully(ReadAt&& read_at, uint64_t position, uint8_t* bytes, uint32_t count,
                   uint64_t known_end) {
  uint32_t got = 0;
  while (got < count) {
    const ssize_t n = read_at(bytes + got, count - got, position + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && got == 0) return -1;
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
    if (position + got == known_end) break;
  }
  return got;
}

}  // namespace host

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

  // How its folder may serve the next open of the same file from this
  // descriptor once DOS has closed it: the host access it was opened with
  // (O_RDONLY, O_WRONLY or O_RDWR; -1 for never) and its directory's stamp
  // as it stood after the open.
  struct Reuse {
    int access = -1;
    HostListing::Stamp directory;
  };
  void set_reuse(const Reuse& reuse) { reuse_ = reuse; }
  const Reuse& reuse() const { return reuse_; }
  // Gives up the descriptor, which the caller then holds.
  int release();

 private:
  // The file's stat, as taken in this DOS call or asked now.
  int stat(struct stat* info);
  void changed() { known_in_ = 0; }
  void extended_to(uint64_t end);

  int fd_;
  std::filesystem::path path_;
  std::shared_ptr<HostAttributes> attributes_;
  std::shared_ptr<const uint64_t> calls_;
  struct stat known_ {};
  uint64_t known_in_ = 0;  // the call known_ was taken in; 0 for none
  // Where the file ends as last told: by a stat of it, or by its own
  // writes and cuts since; unknown (UINT64_MAX) until then. A file another
  // program has grown since reads at worst as at its old end, as a DOS
  // directory entry's size would tell it.
  mutable uint64_t known_end_ = UINT64_MAX;
  Reuse reuse_;
};

}  // namespace emu
