// A drive's medium: where the bytes of a DOS directory tree live. DOS's rules
// (names, devices, access codes, the read-only bit, the write protection,
// error numbers) sit above it in dos/; a medium only keeps entries and bytes.
//
// Directories are named by their DOS names from the root, each a valid 8.3
// name in capitals; so are the entries in them. Error returns are DOS's
// error numbers, 0 for success.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace emu {

// A medium that cannot be given to a drive (a missing directory, a damaged
// or busy image), or found unusable when made ready; the text names it and
// what is wrong.
class DiskImageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A medium's changes could not be committed to its storage, which is as it
// was; the text names the medium and the cause.
class ImageWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using MediumPath = std::vector<std::string>;

// The path of an entry of a directory.
inline MediumPath entry_path(const MediumPath& dir, const std::string& name) {
  MediumPath path = dir;
  path.push_back(name);
  return path;
}

// True when path is dir or lies below it.
inline bool is_within(const MediumPath& path, const MediumPath& dir) {
  return path.size() >= dir.size() && std::equal(dir.begin(), dir.end(), path.begin());
}

enum class EntryKind {
  none,       // no such name
  file,
  directory,
  refused,    // there, but never followed: a host link that leads off the medium
};

struct EntryInfo {
  EntryKind kind = EntryKind::none;
  uint64_t size = 0;          // 0 for a directory
  std::time_t modified = 0;
  uint8_t attributes = 0;     // read-only, hidden, system and archive as kept
};

// A volume's allocation units, as DOS's free-space call gives them.
struct DiskSpace {
  uint32_t sectors_per_cluster = 0;
  uint32_t bytes_per_sector = 0;
  uint32_t free_clusters = 0;
  uint32_t total_clusters = 0;
};

// An open file of a medium. Positions are byte offsets from its start.
class MediumFile {
 public:
  virtual ~MediumFile() = default;
  // Reads up to count bytes; fewer at the end of the file.
  virtual uint16_t read(uint32_t position, uint8_t* bytes, uint32_t count, uint32_t* done) = 0;
  // Writes count bytes, or what fits when the medium is full (done < count,
  // no error), as DOS does.
  virtual uint16_t write(uint32_t position, const uint8_t* bytes, uint32_t count,
                         uint32_t* done) = 0;
  virtual uint64_t size() const = 0;
  // Cuts or extends the file to size bytes.
  virtual uint16_t resize(uint32_t size) = 0;
  virtual void set_modified(std::time_t when) = 0;
  // Where the file is, as the fault plan and messages name it.
  virtual const std::filesystem::path& where() const = 0;
  // The open file's own attributes, read or set through it where the medium
  // can (cheaper than by name, and the file the handle holds even if its
  // name changed meanwhile); nullopt where the medium keeps them by name
  // only, and the caller goes by name. Setting gives 0 or DOS's error.
  virtual std::optional<uint8_t> attributes() { return std::nullopt; }
  virtual std::optional<uint16_t> set_attributes(uint8_t attributes) {
    static_cast<void>(attributes);
    return std::nullopt;
  }
};

enum class OpenMode { read, write, read_write, create };

class Medium {
 public:
  virtual ~Medium() = default;

  // A write-protected medium is never changed: DOS refuses every change
  // first. Returns false when the medium cannot be changed at all (an
  // image) and so stays protected.
  virtual bool write_protected() const = 0;
  virtual bool set_write_protected(bool protect) = 0;
  // True while the medium can be read at all (a host folder that is there).
  virtual bool present() = 0;
  // DOS starts another service: what the medium checked of its storage
  // before may have changed since (by the host, between calls).
  virtual void next_call() {}

  // The medium's life around a run. ready() waits for the checks of its
  // storage that began when it was opened, before the run relies on it,
  // and throws DiskImageError when they find it unusable. commit() puts
  // the run's changes into the storage, all of them or none, at a normal
  // end or before a chain to another program; nothing to do for a medium
  // that writes as it goes. Throws ImageWriteError.
  virtual void ready() {}
  virtual void commit() {}
  // Bytes that files can still take, in whole allocation units, or nullopt
  // when the host's own disk decides.
  virtual std::optional<uint64_t> free_bytes() const { return std::nullopt; }
  // The most bytes a file now size bytes long may hold: its own allocation
  // units and the free ones. Unlimited (nullopt) as free_bytes().
  virtual std::optional<uint64_t> room_for(uint64_t size) const {
    const std::optional<uint64_t> free = free_bytes();
    if (!free) return std::nullopt;
    return size + *free;
  }
  // The volume's clusters, for a medium that has a FAT volume (an image);
  // nullopt for a host folder, whose host disk decides.
  virtual std::optional<DiskSpace> disk_space() const { return std::nullopt; }
  // True when the medium's files exist only in this process's memory, so
  // another program can reach one only through a copy.
  virtual bool in_memory() const { return false; }

  // True when dir is a directory of the medium.
  virtual bool has_directory(const MediumPath& dir) = 0;
  // The DOS names of a directory's files and subdirectories, in name order;
  // nullptr when dir is no directory. Valid until the next call on the
  // medium.
  virtual const std::vector<std::string>* list(const MediumPath& dir) = 0;
  // One name of a directory (kind none when there is none, or dir is none);
  // an empty name gives the directory itself.
  virtual EntryInfo look_up(const MediumPath& dir, const std::string& name) = 0;
  // Only the kind of look_up's entry, for a caller that needs no more (a
  // medium may tell it without asking its storage).
  virtual EntryKind kind_of(const MediumPath& dir, const std::string& name) {
    return look_up(dir, name).kind;
  }

  // Opens an existing file, or for create makes it (or keeps it) and cuts
  // it to nothing. The caller checked the kind and the DOS rules.
  virtual uint16_t open(const MediumPath& dir, const std::string& name, OpenMode mode,
                        std::unique_ptr<MediumFile>* file) = 0;
  // DOS closed one of the medium's files. A medium may hold on to what the
  // file holds of its storage, to serve an open of the same file that
  // comes next on the medium as a new open would; release_kept() lets go
  // of it as the close would have. DOS lets go before any call by name
  // and any other call on the medium's files.
  virtual void closed(std::unique_ptr<MediumFile> file) { file.reset(); }
  virtual void release_kept() {}
  virtual uint16_t make_dir(const MediumPath& dir, const std::string& name) = 0;
  virtual uint16_t set_attributes(const MediumPath& dir, const std::string& name,
                                  uint8_t attributes) = 0;
  // Removes a file, or a directory with no entries. The caller checked the
  // kind and the DOS rules (read-only, open files, the current directory).
  virtual uint16_t remove_file(const MediumPath& dir, const std::string& name) = 0;
  virtual uint16_t remove_directory(const MediumPath& dir, const std::string& name) = 0;
  // Gives an entry another name, in its own directory or (a file) in
  // another one; the new name is not there. The caller checked the DOS
  // rules.
  virtual uint16_t rename(const MediumPath& dir, const std::string& name,
                          const MediumPath& new_dir, const std::string& new_name) = 0;

  // Where an entry is or would be, for messages and tests; a medium in
  // memory gives a path under its own name.
  virtual std::filesystem::path where(const MediumPath& dir, const std::string& name) = 0;
  // What the user gave as this medium: a host folder or an image file.
  virtual const std::filesystem::path& origin() const = 0;
};

}  // namespace emu
