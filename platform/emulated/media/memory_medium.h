// A medium that keeps its files in memory: the files of a diskette or
// hard-disk image once read out, and drives for tests and fuzzers that need
// no host directory (given to a machine ready made, MachineConfig::media).
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>

#include "media/medium.h"

namespace emu {

class MemoryMedium : public Medium {
 public:
  // origin names the medium in messages and the fault plan: a file of it is
  // where() origin / its DOS path. A fixed medium stays write-protected.
  explicit MemoryMedium(std::filesystem::path origin = "memory", bool fixed = false);

  // Puts a file in, with the directories of its DOS path ("SUB\\NAME.TXT").
  void put_file(std::string_view dos_path, std::vector<uint8_t> bytes, std::time_t modified = 0,
                uint8_t attributes = 0);
  void put_directory(std::string_view dos_path, std::time_t modified = 0, uint8_t attributes = 0);
  // A file's bytes by its DOS path, or nullptr.
  const std::vector<uint8_t>* file_bytes(std::string_view dos_path) const;

  // A part of a file that the diskette could not give: a read that covers
  // any byte of it fails with DOS's read fault (30), as the sector would.
  struct Unreadable {
    uint32_t offset = 0;
    uint32_t length = 0;
    std::string sector;  // which sector, as messages name it
  };
  void mark_unreadable(std::string_view dos_path, Unreadable part);
  // The file's unreadable parts, in order; empty for none or no such file.
  std::vector<Unreadable> unreadable_parts(std::string_view dos_path) const;

  bool write_protected() const override { return write_protected_; }
  bool set_write_protected(bool protect) override;
  bool present() override { return true; }
  bool in_memory() const override { return true; }
  bool has_directory(const MediumPath& dir) override { return directory(dir) != nullptr; }
  const std::vector<std::string>* list(const MediumPath& dir) override;
  EntryInfo look_up(const MediumPath& dir, const std::string& name) override;
  uint16_t open(const MediumPath& dir, const std::string& name, OpenMode mode,
                std::unique_ptr<MediumFile>* file) override;
  uint16_t make_dir(const MediumPath& dir, const std::string& name) override;
  uint16_t set_attributes(const MediumPath& dir, const std::string& name,
                          uint8_t attributes) override;
  uint16_t remove_file(const MediumPath& dir, const std::string& name) override;
  uint16_t remove_directory(const MediumPath& dir, const std::string& name) override;
  uint16_t rename(const MediumPath& dir, const std::string& name, const MediumPath& new_dir,
                  const std::string& new_name) override;
  std::filesystem::path where(const MediumPath& dir, const std::string& name) override;
  const std::filesystem::path& origin() const override { return origin_; }
  // The volume the files were read from, when they were (an image's).
  void set_disk_space(const DiskSpace& space) { disk_space_ = space; }
  std::optional<DiskSpace> disk_space() const override { return disk_space_; }

  struct Node {
    bool is_directory = false;
    std::vector<uint8_t> bytes;
    std::time_t modified = 0;
    uint8_t attributes = 0;
    std::vector<Unreadable> unreadable;
    // By DOS name; names holds the same names for list(), in order unless
    // names_unsorted (sorted then at the next listing): names that come in
    // order, as an installer's do, are added at the end.
    std::unordered_map<std::string, std::shared_ptr<Node>> children;
    std::vector<std::string> names;
    bool names_unsorted = false;
    void name_added(const std::string& name);
    void name_removed(const std::string& name);
  };
  // The entry at a path of DOS names from the root (the root for an empty
  // path), or nullptr.
  const Node* node_at(const MediumPath& path) const;

 private:
  Node* directory(std::span<const std::string> dir) const;
  Node* entry(std::span<const std::string> dir, const std::string& name) const;
  std::shared_ptr<Node> add(Node& parent, const std::string& name, bool is_directory);
  static MediumPath split(std::string_view dos_path);
  uint16_t remove(const MediumPath& dir, const std::string& name, bool is_directory);

  std::filesystem::path origin_;
  bool fixed_;
  bool write_protected_;
  std::shared_ptr<Node> root_;
  std::optional<DiskSpace> disk_space_;
};

}  // namespace emu
