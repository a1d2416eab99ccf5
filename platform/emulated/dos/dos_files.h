// The emulated DOS's file side: drives and their media, DOS names and paths,
// handles, find first and next, attributes, dates and directories. DOS's
// rules live here; the bytes live on each drive's medium (media/medium.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/medium.h"

namespace emu {

class Machine;
class DisketteSource;

// A DOS path resolved on its drive's current medium.
struct ResolvedPath {
  char drive = 0;                  // capital letter
  std::vector<std::string> parts;  // DOS names from the drive's root, in capitals
  std::string name;                // the last part; empty when the path names a directory
  std::filesystem::path host;      // where the medium says it is, or a new one would go
                                   // (by the public resolve only)
  bool exists = false;
  bool is_directory = false;
  bool escapes = false;  // a host link that leads off the medium: never followed
  EntryInfo entry;       // what the medium keeps of it
};

// What a resolution is for: the errors DOS gives differ.
enum class PathUse { file, directory, pattern };

class DosFiles {
 public:
  static constexpr unsigned handle_count = 20;  // per program, 0 to 4 the devices
  static constexpr size_t transfer_area_size = 43;

  explicit DosFiles(Machine& machine);
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // ---- the services of the seam
  void set_dta(uint8_t* area);
  uint16_t find_first(const char* pattern, uint16_t attributes);
  uint16_t find_next();
  // The name the last find wrote into the transfer area.
  std::string found_name() const;
  uint16_t create(const char* name, uint16_t attributes, uint16_t* handle);
  uint16_t open(const char* name, uint8_t access, uint16_t* handle);
  uint16_t close(uint16_t handle);
  uint16_t read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                uint16_t* moved);
  uint16_t write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                 uint16_t* moved);
  uint16_t seek(uint16_t handle, uint8_t origin, uint32_t distance, uint32_t* position);
  uint16_t get_attributes(const char* name, uint16_t* attributes);
  uint16_t set_attributes(const char* name, uint16_t attributes);
  uint16_t set_file_time(uint16_t handle, uint16_t time, uint16_t date);
  uint16_t make_dir(const char* name);
  uint16_t change_dir(const char* name);
  // 41h, 56h and 3Ah (dos_removal.cpp).
  uint16_t remove_file(const char* name);
  uint16_t rename(const char* name, const char* new_name);
  uint16_t remove_dir(const char* name);

  // ---- drives and media, for the host program and tests
  // Makes every drive's media ready, and commits their changes (see
  // Medium): the first that cannot be throws, DiskImageError or
  // ImageWriteError, naming its medium.
  void ready_media();
  void commit_media();
  char current_drive() const { return current_drive_; }
  bool has_drive(char letter) const { return drive(letter) != nullptr; }
  // int 21h/0Eh: the caller checked that the drive is there.
  void select_drive(char letter) { current_drive_ = letter; }
  // The current directory of a drive, as DOS writes it: "\" or "\QZ5\DATA".
  std::string current_directory(char drive) const;
  // Puts the drive's next medium in (after the last, the first again).
  void insert_next_medium(char drive);
  size_t current_medium(char drive) const;
  // The medium that the drive's next scan finds: the current one, or the
  // next when the drive moves on by itself at that scan (see find_first).
  size_t medium_at_next_scan(char drive) const;
  // A write-protected medium refuses creating and writing with error 19. A
  // diskette image is always write-protected; a hard-disk image never is.
  void set_write_protected(char drive, size_t medium, bool protect);
  Medium& medium(char drive, size_t index);
  // What is in a drive given one image file or diskette drive, which is read
  // again when it changes; empty for other drives.
  std::string drive_contents(char drive) const;
  // Where a DOS path leads, by the services' own rules: 0, or DOS's error.
  uint16_t resolve(std::string_view dos_path, PathUse use, ResolvedPath* out) const;
  unsigned open_file_count() const;
  // A medium may keep its last closed file for an open of it that comes
  // next (see Medium::closed); any call by name or on a file of that
  // medium, a program's end, a swap of media and the media's commit let
  // every kept file go first.
  void release_kept();

 private:
  struct Drive {
    std::vector<std::shared_ptr<Medium>> media;
    size_t current = 0;
    std::vector<std::string> directory;  // current directory, DOS names from the root
    unsigned scans = 0;                  // find-first calls so far
    bool changed = false;                // a medium was inserted since the last scan
    std::shared_ptr<DisketteSource> source;  // the one path of its diskettes, if so
  };
  struct Handle {
    enum class Kind { free, device, file } kind = Kind::free;
    std::unique_ptr<MediumFile> file;
    std::shared_ptr<Medium> medium;  // the one it was opened on
    std::vector<std::string> parts;  // its directory and name there
    std::string name;
    uint8_t access = 0;
    char drive = 0;
    uint32_t position = 0;
    bool written = false;
    bool stamped = false;  // date and time set by 57h/01, kept at close
    bool written_since_stamp = false;
    uint16_t time = 0;
    uint16_t date = 0;
  };
  // How much of an entry a resolution asks of the medium.
  enum class Lookup { whole, kind };
  uint16_t resolve(std::string_view dos_path, PathUse use, Lookup lookup, ResolvedPath* out);
  // As resolve, leaving a file the medium kept from the last close to it.
  uint16_t resolve_kept(std::string_view dos_path, PathUse use, Lookup lookup,
                        ResolvedPath* out) const;
  uint16_t resolve_parts(std::string_view dos_path, PathUse use, ResolvedPath* out) const;
  uint16_t map_to_host(ResolvedPath* path, Lookup lookup = Lookup::whole) const;
  const Drive* drive(char letter) const;
  Drive* drive(char letter);
  Medium* medium_of(char letter) const;
  static bool moves_on_at_next_scan(const Drive& drive);
  // A scan after the first reads a drive's one path again if it changed:
  // the user answered a prompt for a diskette and may have changed it.
  void reread_if_changed(char letter, Drive& drive);
  bool write_protected(char letter) const;
  uint16_t fill_transfer_area(uint32_t start);
  Handle* file_handle(uint16_t handle);
  int free_handle() const;
  uint16_t open_handle(const ResolvedPath& path, OpenMode mode, uint8_t access, uint16_t* handle);
  uint16_t write_device(uint16_t handle, const uint8_t* bytes, uint16_t count, uint16_t* moved);
  void apply_stamp(const Handle& file) const;
  std::optional<uint8_t> attributes_of(Handle& file) const;
  void mark(Handle& file, uint8_t attributes) const;
  static void note_written(Handle& file);
  std::optional<uint64_t> size_allowed(const Handle& file) const;
  uint32_t allowed_growth(const Handle& file, uint32_t count) const;
  // True when a handle has the entry open, or for a directory one within it.
  bool in_use(const ResolvedPath& path, bool within) const;

  Machine& machine_;
  std::map<char, Drive> drives_;
  char current_drive_;
  std::array<Handle, handle_count> handles_;
  std::array<uint8_t, 128> default_dta_{};
  uint8_t* dta_;
  std::vector<std::shared_ptr<Medium>> keeping_;  // the media given closed files since
  std::vector<std::pair<char, std::vector<std::string>>> searches_;  // directories scanned
};

}  // namespace emu
