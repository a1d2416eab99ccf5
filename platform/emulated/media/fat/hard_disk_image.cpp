#include "media/fat/hard_disk_image.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <span>

#include "media/fat/fat_volume.h"
#include "media/fat/hard_disk_write_back.h"
#include "platform/host/file_replacement.h"
#include "platform/host/image_in_use.h"
#include "platform/pc.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

MediumPath joined(const MediumPath& dir, const std::string& name) {
  MediumPath path = dir;
  path.push_back(name);
  return path;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds back the signals that end a process while the image is replaced,
// so that no copy of it is left behind half made.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &old_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

// Opens the image for the run and locks it whole, both ways a program may
// (a whole-file lock, and a lock of the open file description), so that a
// second run, or another program that locks what it uses, is kept out
// until the image is replaced. The whole-file lock is taken first, on a
// descriptor for reading: a run that loses the race never opens the image
// for writing, which the winner would take for another writer at its
// write-back. Nothing is held when it fails: locked is then false when
// the image could not be opened at all (errno says why).
HardDiskImage::Lock HardDiskImage::Lock::take(const fs::path& file, bool* locked) {
  Lock lock;
  *locked = false;
  lock.whole = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (lock.whole < 0) return lock;
  if (flock(lock.whole, LOCK_EX | LOCK_NB) != 0) {
    lock.release();
    *locked = true;
    return lock;
  }
  // A program that writes without locking is seen before this run opens
  // the image for writing itself.
  if (std::string user = image_written_by_others(file, lock.whole); !user.empty()) {
    lock.release();
    *locked = true;
    lock.writer = std::move(user);
    return lock;
  }
  if (!lock.lock_range(file)) {
    const int error = errno;
    lock.release();
    *locked = error == EAGAIN || error == EACCES;
    errno = error;
  }
  return lock;
}

bool HardDiskImage::Lock::lock_range(const fs::path& file) {
  fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &range) == 0) return true;
  const int error = errno;
  ::close(fd);
  fd = -1;
  errno = error;
  return false;
}

// Who else has the image open for writing. The run's own descriptor for
// writing would hide the answer, so it is closed for the moment, the
// whole-file lock keeping the image the run's, and opened and locked again
// after.
std::string HardDiskImage::other_writers() {
  if (lock_.fd >= 0) ::close(lock_.fd);
  lock_.fd = -1;
  std::string user = image_written_by_others(file_, lock_.whole);
  if (!lock_.lock_range(file_) && user.empty()) {
    const std::string holder = image_in_use(file_);
    user = holder.empty() ? "another program holds a lock on it" : holder;
  }
  return user;
}

void HardDiskImage::Lock::release() {
  for (int* held : {&fd, &whole}) {
    if (*held >= 0) ::close(*held);
    *held = -1;
  }
}

namespace {

// The image file mapped for reading: only what is read of it is loaded.
class ImageMapping {
 public:
  explicit ImageMapping(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size == 0) {
      if (fd >= 0) ::close(fd);
      return;
    }
    void* at = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (at == MAP_FAILED) return;
    // The reader goes from the FAT to the directories and files it finds:
    // read ahead, a fault would bring in large runs of an image that is
    // mostly free space.
    madvise(at, static_cast<size_t>(info.st_size), MADV_RANDOM);
    bytes_ = {static_cast<const uint8_t*>(at), static_cast<size_t>(info.st_size)};
  }
  ~ImageMapping() {
    if (!bytes_.empty()) munmap(const_cast<uint8_t*>(bytes_.data()), bytes_.size());
  }
  ImageMapping(const ImageMapping&) = delete;
  ImageMapping& operator=(const ImageMapping&) = delete;
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace

// A file of the image: a file in memory whose clusters the image counts,
// and which tells the image that it changed.
class ImageFile : public MediumFile {
 public:
  ImageFile(std::unique_ptr<MediumFile> inner, HardDiskImage& image, MediumPath path, bool noted)
      : inner_(std::move(inner)),
        image_(image),
        path_(std::move(path)),
        noted_in_(noted ? image.changes_era_ : 0) {}

  uint16_t read(uint32_t position, uint8_t* bytes, uint32_t count, uint32_t* done) override {
    return inner_->read(position, bytes, count, done);
  }

  // DOS keeps a write within room_for(); the clusters it takes are counted.
  uint16_t write(uint32_t position, const uint8_t* bytes, uint32_t count,
                 uint32_t* done) override {
    const uint32_t had = image_.clusters(inner_->size());
    if (uint16_t error = inner_->write(position, bytes, count, done)) return error;
    changed(had);
    return 0;
  }

  uint64_t size() const override { return inner_->size(); }

  uint16_t resize(uint32_t size) override {
    const uint32_t had = image_.clusters(inner_->size());
    if (uint16_t error = inner_->resize(size)) return error;
    changed(had);
    return 0;
  }

  void set_modified(std::time_t when) override {
    inner_->set_modified(when);
    note();
  }
  const fs::path& where() const override { return inner_->where(); }

 private:
  void changed(uint32_t had) {
    const uint32_t has = image_.clusters(inner_->size());
    const uint32_t free = image_.free_clusters_ + had;
    image_.free_clusters_ = free > has ? free - has : 0;
    note();
  }
  // Records the file as written once, not at each of its writes, until
  // the changes are put into the image or entries are removed or renamed.
  void note() {
    if (noted_in_ == image_.changes_era_) return;
    image_.changes_.written.insert(path_);
    noted_in_ = image_.changes_era_;
  }

  std::unique_ptr<MediumFile> inner_;
  HardDiskImage& image_;
  MediumPath path_;
  uint64_t noted_in_;  // the era of the changes it was recorded in; 0 for none
};

HardDiskImage::Stamp HardDiskImage::Stamp::of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool HardDiskImage::Stamp::operator==(const Stamp& other) const {
  auto same = [](const std::timespec& a, const std::timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  return device == other.device && inode == other.inode && size == other.size &&
         same(modified, other.modified) && same(changed, other.changed);
}

HardDiskImage::HardDiskImage(const fs::path& origin, const fs::path& file,
                             const HardDiskLayout& layout)
    : MemoryMedium(origin, false),
      file_(file),
      layout_(layout),
      cluster_bytes_(layout.geometry.cluster_bytes()) {}

std::shared_ptr<HardDiskImage> HardDiskImage::load(const fs::path& image) {
  const fs::path absolute = fs::absolute(image);
  auto refuse = [&](const std::string& problem) {
    return DiskImageError(absolute.string() + ": " + problem);
  };
  std::error_code error;
  const fs::path file = fs::canonical(absolute, error);
  struct stat info {};
  if (error || ::stat(file.c_str(), &info) != 0) throw refuse("cannot be read");
  if (!S_ISREG(info.st_mode)) throw refuse("not a disk image file");
  // Refused now rather than after the run: the write-back needs both.
  if ((info.st_mode & 0222) == 0 || access(file.c_str(), W_OK) != 0) {
    throw refuse("is read-only, and an installation into it could not be kept; make it "
                 "writable first");
  }
  if (access(file.parent_path().c_str(), W_OK | X_OK) != 0) {
    throw refuse("its folder cannot be written, so a new copy of the image cannot be put "
                 "in its place");
  }
  if (info.st_nlink > 1) {
    throw refuse("has " + std::to_string(info.st_nlink) +
                 " hard links; writing it back would part them, so it is not taken");
  }
  auto in_use = [&](const std::string& user) {
    return refuse("in use: " + user + "; end that program (or unmount the image there) first");
  };
  bool locked = false;
  Lock lock = Lock::take(file, &locked);
  if (lock.fd < 0 && !locked) throw refuse("cannot be opened: " + host_error_text(errno));
  if (lock.fd < 0 && !lock.writer.empty()) throw in_use(lock.writer);
  if (lock.fd < 0) {
    const std::string user = image_in_use(file);
    throw in_use(user.empty() ? "another program holds a lock on it" : user);
  }
  std::shared_ptr<HardDiskImage> medium;
  try {
    medium = read_locked(absolute, file, lock);
  } catch (...) {
    lock.release();
    throw;
  }
  return medium;
}

std::shared_ptr<HardDiskImage> HardDiskImage::read_locked(const fs::path& absolute,
                                                          const fs::path& file, const Lock& lock) {
  auto refuse = [&](const std::string& problem) {
    return DiskImageError(absolute.string() + ": " + problem);
  };
  struct stat info {};
  if (fstat(lock.fd, &info) != 0) throw refuse("cannot be read: " + host_error_text(errno));
  remove_left_copies(file);
  auto found = find_hard_disk_layout(file);
  if (const std::string* problem = std::get_if<std::string>(&found)) throw refuse(*problem);
  const HardDiskLayout layout = std::get<HardDiskLayout>(found);

  const ImageMapping mapping(file);
  if (mapping.bytes().size() < layout.offset + layout.volume_bytes()) throw refuse("cannot be read");
  const std::span<const uint8_t> volume = mapping.bytes().subspan(layout.offset, layout.volume_bytes());
  std::shared_ptr<HardDiskImage> medium(new HardDiskImage(absolute, file, layout));
  const std::string where = layout.partitioned ? "partition " + std::to_string(layout.partition) + ": " : "";
  if (const std::string damage = read_fat_volume(volume, layout.geometry, *medium); !damage.empty()) {
    throw refuse(where + "damaged: " + damage);
  }
  medium->count_free_space(volume);
  medium->stamp_ = Stamp::of(info);
  medium->lock_ = lock;  // the medium's from here on
  return medium;
}

HardDiskImage::~HardDiskImage() { lock_.release(); }

// Free clusters from the first FAT; the root directory's used slots from
// its fixed region.
void HardDiskImage::count_free_space(std::span<const uint8_t> volume) {
  const FatSpace space = fat_space(volume, layout_.geometry);
  free_clusters_ = space.clusters_free;
  Slots& top = slots_[{}];
  top.capacity = layout_.geometry.root_entries;
  top.used = space.root_entries_used;
}

// A subdirectory read from the image holds at least its entries and its
// two dot entries, in whole clusters.
HardDiskImage::Slots& HardDiskImage::slots(const MediumPath& dir) {
  auto it = slots_.find(dir);
  if (it != slots_.end()) return it->second;
  const std::vector<std::string>* names = list(dir);
  Slots s;
  s.used = static_cast<uint32_t>((names != nullptr ? names->size() : 0) + 2);
  s.capacity = clusters(uint64_t{s.used} * 32) * (cluster_bytes_ / 32);
  return slots_[dir] = s;
}

uint16_t HardDiskImage::take_slot(const MediumPath& dir) {
  Slots& s = slots(dir);
  if (s.used == s.capacity) {
    if (dir.empty() || free_clusters_ == 0) return DOS_ERR_ACCESS_DENIED;  // full
    --free_clusters_;
    s.capacity += cluster_bytes_ / 32;
  }
  ++s.used;
  return 0;
}

uint16_t HardDiskImage::open(const MediumPath& dir, const std::string& name, OpenMode mode,
                             std::unique_ptr<MediumFile>* file) {
  const EntryInfo before = look_up(dir, name);
  if (mode == OpenMode::create && before.kind == EntryKind::none && has_directory(dir)) {
    if (uint16_t error = take_slot(dir)) return error;
  }
  std::unique_ptr<MediumFile> inner;
  if (uint16_t error = MemoryMedium::open(dir, name, mode, &inner)) return error;
  if (mode == OpenMode::read) {
    *file = std::move(inner);
    return 0;
  }
  MediumPath path = joined(dir, name);
  if (mode == OpenMode::create) {
    free_clusters_ += clusters(before.size);  // emptied
    changes_.written.insert(path);
    if (before.kind == EntryKind::none) changes_.created.insert(path);
  }
  *file = std::make_unique<ImageFile>(std::move(inner), *this, std::move(path),
                                      mode == OpenMode::create);
  return 0;
}

uint16_t HardDiskImage::make_dir(const MediumPath& dir, const std::string& name) {
  if (!has_directory(dir)) return DOS_ERR_PATH_NOT_FOUND;
  if (look_up(dir, name).kind != EntryKind::none) return DOS_ERR_ACCESS_DENIED;
  if (free_clusters_ == 0) return DOS_ERR_ACCESS_DENIED;
  if (uint16_t error = take_slot(dir)) return error;
  if (uint16_t error = MemoryMedium::make_dir(dir, name)) return error;
  --free_clusters_;
  changes_.made.push_back(joined(dir, name));
  slots_[joined(dir, name)] = {2, cluster_bytes_ / 32};
  return 0;
}

// A file the write-back writes anyway takes its attributes with it, so
// only the others are recorded as attributed.
uint16_t HardDiskImage::set_attributes(const MediumPath& dir, const std::string& name,
                                       uint8_t attributes) {
  MediumPath path = joined(dir, name);
  const Node* entry = node_at(path);
  const uint8_t before = entry != nullptr ? entry->attributes : 0;
  if (uint16_t error = MemoryMedium::set_attributes(dir, name, attributes)) return error;
  if (entry->attributes != before && changes_.written.count(path) == 0) {
    changes_.attributed.insert(std::move(path));
  }
  return 0;
}

void HardDiskImage::commit() {
  if (!changed()) return;
  const std::string name = origin().string();
  auto refuse = [&](const std::string& problem) {
    return ImageWriteError(name + ": " + problem + "; the image is left as it was");
  };
  const EndingSignalsHeld held;
  if (const std::string problem = changed_since_read(); !problem.empty()) throw refuse(problem);
  if (const std::string user = other_writers(); !user.empty()) {
    throw refuse("in use: " + user + ", so the installation is not written into it");
  }
  try {
    FileReplacement copy(file_);
    put_changes(copy.fd(), layout_, changes_, *this);
    if (during_write_back_) during_write_back_();
    // The old image's descriptors go as soon as the new one has its name
    // (they hold nothing any more): freeing it then joins the rename on
    // the disk instead of waiting for it.
    copy.commit([this] { return last_check(); }, [this] { lock_.release(); });
  } catch (const ReplacementError& error) {
    throw refuse(error.what());
  } catch (const ImageWriteError& error) {
    throw refuse(error.what());
  }
  changes_.clear();
  ++changes_era_;
  relock();
}

// What keeps the copy from taking the image's place at the last moment:
// a signal to end the run (the copy is then abandoned, and the image left
// whole), or the image changed, linked or made read-only since it was read.
std::string HardDiskImage::last_check() const {
  sigset_t pending;
  if (sigpending(&pending) == 0) {
    for (int signal : kEndingSignals) {
      if (sigismember(&pending, signal) == 1) {
        return "the run was told to end during the write-back, so the installation is not "
               "written into it";
      }
    }
  }
  return changed_since_read();
}

std::string HardDiskImage::changed_since_read() const {
  struct stat opened {};
  struct stat named {};
  const bool seen = fstat(lock_.fd, &opened) == 0 && ::stat(file_.c_str(), &named) == 0;
  if (seen && opened.st_nlink > 1) {
    return "it was given " + std::to_string(opened.st_nlink) +
           " hard links while the installer ran; writing it back would part them, so the "
           "installation is not written into it";
  }
  if (seen && (opened.st_mode & 0222) == 0) {
    return "it was made read-only while the installer ran, so the installation is not written "
           "into it";
  }
  if (!seen || !(Stamp::of(opened) == stamp_) || !(Stamp::of(named) == stamp_)) {
    return "another program changed it while the installer ran, so the installation is not "
           "written into it";
  }
  return "";
}

// The image that took the old one's place is held as that one was: a
// later commit (after a chain that failed) checks it against this one.
void HardDiskImage::relock() {
  bool locked = false;
  Lock lock = Lock::take(file_, &locked);
  struct stat info {};
  lock_.release();
  if (lock.fd < 0 || fstat(lock.fd, &info) != 0) {
    lock.release();
    stamp_ = {};  // nothing more is written into it
    return;
  }
  lock_ = lock;
  stamp_ = Stamp::of(info);
}

}  // namespace emu
