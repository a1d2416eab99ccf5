// A host directory as a medium: its files and folders are DOS's, found by
// the kept listing (host_listing.h) and opened beneath the folder's root
// only, never through a link that another program put in meanwhile.
// Attributes are kept as host_attributes.h tells. A file with
// other hard links may be one outside the folder: it is never changed
// through the drive, as its open descriptor tells, not its name.
//
// A run holds a folder alone from its first change on, so a second run on
// it is refused (at its start when the first is changing it already, else
// at its own first change, which is then never made); runs that read it
// (diskettes) share it with each other, not with one that changes it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/host/host_attributes.h"
#include "media/host/host_file.h"
#include "media/host/host_listing.h"
#include "media/host/host_lock.h"
#include "media/medium.h"

namespace emu {

class HostFolder : public Medium {
 public:
  // How a run uses the folder: changes (a hard disk) holds it alone, reads
  // (a diskette) shares it with other readers.
  enum class Use { changes, reads };

  explicit HostFolder(const std::filesystem::path& root, Use use = Use::reads);
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

  bool write_protected() const override { return write_protected_; }
  bool set_write_protected(bool protect) override;
  bool present() override;
  void next_call() override;
  // Takes the folder for the run and checks that it can be listed; throws
  // DiskImageError naming the folder and why not. A folder not there yet is
  // a drive with no medium in it, and fine.
  void ready() override { ready(use_); }
  void ready(Use use);
  // Throws ImageWriteError when a directory could not be listed during
  // the run, or a change was refused as another run holds the folder, so
  // the run ends naming it rather than as a success.
  void commit() override;
  bool has_directory(const MediumPath& dir) override { return listing_.directory(dir) != nullptr; }
  const std::vector<std::string>* list(const MediumPath& dir) override;
  EntryInfo look_up(const MediumPath& dir, const std::string& name) override;
  // As the kept listing says, checked against the host in this DOS call.
  EntryKind kind_of(const MediumPath& dir, const std::string& name) override;
  uint16_t open(const MediumPath& dir, const std::string& name, OpenMode mode,
                std::unique_ptr<MediumFile>* file) override;
  // One closed file's descriptor is kept for the next call, where its
  // directory's stamp tells what the name stands for (so on a local file
  // system, whose close reports nothing): the installer opens a file again
  // right after closing it (a source after its header, a new file for its
  // date). An open of it then asks the host for its stat, not a new walk.
  void closed(std::unique_ptr<MediumFile> file) override;
  void release_kept() override { kept_ = {}; }
  uint16_t make_dir(const MediumPath& dir, const std::string& name) override;
  uint16_t set_attributes(const MediumPath& dir, const std::string& name,
                          uint8_t attributes) override;
  // By the entry's own host name, in its directory opened beneath the root:
  // a link is removed or renamed itself, never what it leads to
  // (host_removal.cpp).
  uint16_t remove_file(const MediumPath& dir, const std::string& name) override;
  uint16_t remove_directory(const MediumPath& dir, const std::string& name) override;
  uint16_t rename(const MediumPath& dir, const std::string& name, const MediumPath& new_dir,
                  const std::string& new_name) override;
  std::filesystem::path where(const MediumPath& dir, const std::string& name) override;
  const std::filesystem::path& origin() const override { return origin_; }

  // How often a directory was read from the host, for tests of the cache.
  unsigned directory_reads() const { return listing_.reads(); }
  // How many opens a descriptor kept from a close served, for its tests.
  unsigned reopened() const { return reopened_; }
  // The first directory that could not be listed, and why; empty if none.
  const std::string& failure() const { return listing_.failure(); }

 private:
  int open_entry(const std::filesystem::path& path, int flags, unsigned mode = 0) const;
  uint16_t hold_for_change();
  uint16_t remove_entry(const MediumPath& dir, const std::string& name, bool directory);
  uint16_t create(HostListing::Directory& d, const std::string& name,
                  const HostListing::Candidate* existing, int* fd, struct stat* info);
  struct Kept {
    std::unique_ptr<HostFile> file;
    uint64_t closed_in = 0;  // the DOS call of its close
  };
  int reopened(Kept kept, const HostListing::Directory& d, const std::filesystem::path& path,
               int access, struct stat* info);

  std::filesystem::path origin_;
  Use use_;
  bool write_protected_ = false;
  HostListing listing_;
  FolderLock lock_;
  std::string in_use_;  // why a change was refused, for the run's end
  std::shared_ptr<HostAttributes> attributes_;  // shared with the open files
  Kept kept_;
  unsigned reopened_ = 0;
};

}  // namespace emu
