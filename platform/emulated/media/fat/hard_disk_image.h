// A hard-disk image as a drive's medium: a FAT12 or FAT16 file system
// alone in the file or in the first FAT partition of a disk with a master
// boot record. Its files are read into memory when the drive is set up and
// DOS works on them there, within the image's free space; commit()
// puts the changes into the image at the end, all at once, through a new
// copy of the image that replaces it (our own FAT writer changes the copy). Until
// then the image file is never written: a run that dies leaves it as it
// was.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <map>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/fat/disk_image.h"
#include "media/fat/hard_disk_layout.h"
#include "media/fat/hard_disk_write_back.h"
#include "media/memory_medium.h"

namespace emu {

class HardDiskImage : public MemoryMedium {
 public:
  // Reads the image and holds it locked until commit() replaces it or the
  // medium goes. Throws DiskImageError, naming the image, when it holds no
  // FAT12 or FAT16 file system that can be used whole, when that is
  // damaged (the reader's checks, fat_volume.h), or when another run or
  // program has the image locked or open for writing.
  static std::shared_ptr<HardDiskImage> load(const std::filesystem::path& image);

  uint16_t open(const MediumPath& dir, const std::string& name, OpenMode mode,
                std::unique_ptr<MediumFile>* file) override;
  uint16_t make_dir(const MediumPath& dir, const std::string& name) override;
  uint16_t set_attributes(const MediumPath& dir, const std::string& name,
                          uint8_t attributes) override;
  // Removed and renamed entries free and take clusters and directory
  // slots as they would on the volume (hard_disk_image_removal.cpp).
  uint16_t remove_file(const MediumPath& dir, const std::string& name) override;
  uint16_t remove_directory(const MediumPath& dir, const std::string& name) override;
  uint16_t rename(const MediumPath& dir, const std::string& name, const MediumPath& new_dir,
                  const std::string& new_name) override;
  // The volume's clusters with the run's changes.
  std::optional<DiskSpace> disk_space() const override;

  // Bytes left for files, in whole clusters.
  std::optional<uint64_t> free_bytes() const override {
    return uint64_t{free_clusters_} * cluster_bytes_;
  }
  std::optional<uint64_t> room_for(uint64_t size) const override {
    return uint64_t{clusters(size) + free_clusters_} * cluster_bytes_;
  }
  bool changed() const { return !changes_.empty(); }
  // Puts every change into the image, or none (nothing to do when nothing
  // changed). Refuses when another program has taken the image up, or
  // changed, linked or made it read-only since it was read, as seen once
  // more just before the rename; a signal to end the run that comes during
  // it abandons the copy, so the image is then always as it was. Throws
  // ImageWriteError.
  void commit() override;
  // Run by commit() once the changes are in the new copy and before the
  // last check: where a test does what another program or a signal would
  // do during the write-back.
  void during_write_back(std::function<void()> action) { during_write_back_ = std::move(action); }

 private:
  HardDiskImage(const std::filesystem::path& origin, const std::filesystem::path& file,
                const HardDiskLayout& layout);
  HardDiskImage(const HardDiskImage&) = delete;
  HardDiskImage& operator=(const HardDiskImage&) = delete;

 public:
  ~HardDiskImage() override;

 private:
  // A directory's entry slots; a subdirectory grows by a cluster of them.
  struct Slots {
    uint32_t used = 0;
    uint32_t capacity = 0;
  };
  Slots& slots(const MediumPath& dir);
  uint16_t take_slot(const MediumPath& dir);
  // Clusters for bytes of a file.
  uint32_t clusters(uint64_t bytes) const {
    return static_cast<uint32_t>((bytes + cluster_bytes_ - 1) / cluster_bytes_);
  }
  // The image held for the run: both descriptors, or none (-1).
  struct Lock {
    int whole = -1;  // holds the whole-file lock
    int fd = -1;     // open for writing, holds the open file description's lock
    std::string writer;  // when not taken: another program that has it open for writing
    static Lock take(const std::filesystem::path& file, bool* locked);
    bool lock_range(const std::filesystem::path& file);
    void release();
  };
  static std::shared_ptr<HardDiskImage> read_locked(const std::filesystem::path& absolute,
                                                    const std::filesystem::path& file,
                                                    const Lock& lock);
  void count_free_space(std::span<const uint8_t> volume);
  std::string changed_since_read() const;
  std::string other_writers();
  std::string last_check() const;
  void relock();

  std::filesystem::path file_;  // the image file itself, links followed
  HardDiskLayout layout_;
  uint32_t cluster_bytes_;
  uint32_t free_clusters_ = 0;
  std::map<MediumPath, Slots> slots_;
  Lock lock_;  // the image, open and locked from the load to the rename
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::timespec modified{};
    std::timespec changed{};
    static Stamp of(const struct stat& info);
    bool operator==(const Stamp& other) const;
  } stamp_;
  ImageChanges changes_;
  // Counts the times changes_ lost entries (put into the image, or
  // removed or renamed): an open file records itself once an era.
  uint64_t changes_era_ = 1;
  std::function<void()> during_write_back_;

  friend class ImageFile;
};

}  // namespace emu
