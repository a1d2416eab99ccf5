// A host directory as a medium. A DOS name shows a host entry whose name is
// a valid 8.3 name in any case (of two that differ only in case, the first
// in byte order); links are followed only as far as they stay inside the
// folder. Attributes are kept in the extended attribute user.DOSATTRIB as
// "0xNN", read-only also as the lack of the owner's write permission.
//
// Each directory's listing is read once and kept, with the directory's
// identity and change times: the first use in each DOS call checks those
// with one stat, and with the host's change events where the kernel gives
// them (a change in the same clock tick leaves the times as they were), and
// reads the listing again when the host changed it (a diskette swapped by
// hand, a file added by another program). The medium's own creations are
// entered in the kept listing, so a directory of many files costs the same
// per service as one of few.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/host/host_changes.h"
#include "media/medium.h"

namespace emu {

class HostFolder : public Medium {
 public:
  explicit HostFolder(const std::filesystem::path& root);
  ~HostFolder() override;
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

  bool write_protected() const override { return write_protected_; }
  bool set_write_protected(bool protect) override;
  bool present() override;
  void next_call() override { ++call_; }
  bool has_directory(const MediumPath& dir) override { return directory(dir) != nullptr; }
  const std::vector<std::string>* list(const MediumPath& dir) override;
  EntryInfo look_up(const MediumPath& dir, const std::string& name) override;
  uint16_t open(const MediumPath& dir, const std::string& name, OpenMode mode,
                std::unique_ptr<MediumFile>* file) override;
  uint16_t make_dir(const MediumPath& dir, const std::string& name) override;
  uint16_t set_attributes(const MediumPath& dir, const std::string& name,
                          uint8_t attributes) override;
  std::filesystem::path where(const MediumPath& dir, const std::string& name) override;
  const std::filesystem::path& origin() const override { return origin_; }

  // How often a directory was read from the host, for tests of the cache.
  unsigned directory_reads() const { return directory_reads_; }

 private:
  // A host entry under one DOS name.
  struct Candidate {
    std::string host_name;
    EntryKind kind;
    std::filesystem::path path;  // canonical for what a link leads to
  };
  struct Directory {
    std::filesystem::path host;
    struct timespec modified {}, changed {};
    uint64_t checked = 0;  // the call in which the stamp was last compared
    ino_t inode = 0;
    dev_t device = 0;
    int watch = -1;        // of its host changes, -1 for none
    uint64_t drained = 0;  // the last drain of the host's changes before the reading
    std::unordered_map<std::string, std::vector<Candidate>> by_name;  // in host name order
    std::vector<std::string> shown;  // DOS names of files and directories, sorted
    bool shown_stale = true;
  };

  Directory* directory(const MediumPath& dir);
  Directory* fresh(const std::filesystem::path& host, const MediumPath& dir);
  void read_directory(Directory& d);
  void watch(Directory& d);
  void forget(const MediumPath& dir);
  static bool same_stamp(const Directory& d, const struct stat& info);
  static void take_stamp(Directory& d, const struct stat& info);
  const Candidate* candidate(const MediumPath& dir, const std::string& name);
  void entered(Directory& d, const std::string& name, EntryKind kind);
  uint8_t stored_attributes(const std::filesystem::path& host) const;
  uint16_t store_attributes(const std::filesystem::path& host, uint8_t attributes,
                            bool is_directory);

  std::filesystem::path origin_;
  std::filesystem::path root_;  // canonical
  bool write_protected_ = false;
  std::map<MediumPath, Directory> directories_;
  std::map<std::filesystem::path, uint8_t> attribute_fallback_;  // no extended attributes
  unsigned directory_reads_ = 0;
  uint64_t call_ = 1;
  uint64_t drained_ = 0;  // the call in which the host's changes were last read
  std::shared_ptr<HostChanges> changes_ = HostChanges::shared();
};

}  // namespace emu
