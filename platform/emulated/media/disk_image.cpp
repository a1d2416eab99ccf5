/*
 * Turns a diskette image into a host directory that looks as DOS would show it. The constructor
 * checks the image's size, makes a private directory and runs read_out, which lists the entries
 * with mattrib, asks mshortname for their DOS names and has mcopy write the files out.
 * give_dos_names then renames the copies, stores their attributes and restores directory dates, in
 * that order, because each step disturbs or needs what the others leave. Failures inside read_out
 * surface as DiskImageError after the directory is removed.
 */
#include "media/disk_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "media/disk_image_geometry.h"
#include "media/disk_image_tools.h"
#include "platform/pc.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

// One entry of the image, by its path from the root ("SUB/Long name.txt"
// as mtools shows it, "SUB/LONGNA~1.TXT" as DOS does).
struct ImageEntry {
  std::string long_path;
  std::string short_path;
  uint8_t attributes = 0;
};

// "SUB/A.TXT" gives two parts and an empty path none; a doubled or leading slash gives an empty
// part, which plain_component refuses.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
  return parts;
}

// Refusing ".." keeps a name from the image from leading host_path out of the private directory.
bool plain_component(const std::string& part) {
  return !part.empty() && part != "." && part != "..";
}

// mattrib's listing: the attribute letters, then the path from "::/".
std::vector<ImageEntry> parse_attribute_listing(const std::string& listing) {
  std::vector<ImageEntry> entries;
  std::stringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("::/");
    // Lines without a path are not entries.
    if (at == std::string::npos) continue;
    ImageEntry entry;
    entry.long_path = line.substr(at + 3);
    if (entry.long_path.empty()) continue;  // the root
    // Only the text before the path is searched, so an R in a file's name does not make it
    // read-only.
    const std::string letters = line.substr(0, at);
    if (letters.find('R') != std::string::npos) entry.attributes |= DOS_ATTR_READ_ONLY;
    if (letters.find('H') != std::string::npos) entry.attributes |= DOS_ATTR_HIDDEN;
    if (letters.find('S') != std::string::npos) entry.attributes |= DOS_ATTR_SYSTEM;
    if (letters.find('A') != std::string::npos) entry.attributes |= DOS_ATTR_ARCHIVE;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Both paths must have the same depth, since give_dos_names swaps the last component of one for
// that of the other, level by level.
bool valid_paths(const std::string& long_path, const std::string& short_path) {
  const auto long_parts = split_path(long_path);
  const auto short_parts = split_path(short_path);
  return long_parts.size() == short_parts.size() &&
         std::all_of(long_parts.begin(), long_parts.end(), plain_component) &&
         std::all_of(short_parts.begin(), short_parts.end(), plain_component);
}

// Keeps the attributes as the emulated DOS does for a host file: the
// extended attribute user.DOSATTRIB as "0xNN", read-only also as the lack
// of write permission.
void store_attributes(const fs::path& host, uint8_t attributes, bool is_directory) {
  // A host directory without write permission would not let its files be removed, so release could
  // fail to clear it.
  if (is_directory) attributes &= static_cast<uint8_t>(~DOS_ATTR_READ_ONLY);
  char text[8];
  const int length = std::snprintf(text, sizeof text, "0x%02X", attributes);
  // A failure matters only for hidden and system, which have no other place to go; a lost archive
  // bit is accepted.
  if (setxattr(host.c_str(), "user.DOSATTRIB", text, static_cast<size_t>(length), 0) != 0 &&
      (attributes & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM)) != 0) {
    throw std::runtime_error("the temporary directory keeps no extended attributes, so " +
                             host.filename().string() + " would lose its hidden or system bit");
  }
  if ((attributes & DOS_ATTR_READ_ONLY) != 0) {
    // The mask drops the three write bits: 0644 becomes 0444.
    struct stat info {};
    if (stat(host.c_str(), &info) == 0) chmod(host.c_str(), info.st_mode & 07555);
  }
}

fs::path host_path(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path path = root;
  for (const std::string& part : parts) path /= part;
  return path;
}

// mcopy writes the long names; DOS sees the short ones. Renames deepest
// first, so that every parent still has the name mcopy gave it, then puts
// back the directories' dates that the renaming changed.
void give_dos_names(const fs::path& root, std::vector<ImageEntry>& entries) {
  // "SUB/Long name.txt" has two parts and so comes before "SUB" with one.
  std::stable_sort(entries.begin(), entries.end(), [](const ImageEntry& a, const ImageEntry& b) {
    return split_path(a.long_path).size() > split_path(b.long_path).size();
  });
  std::map<fs::path, timespec> directory_times;  // by the short path
  // The dates are read before the first rename, as renaming an entry changes its parent's date.
  // They are filed under the short path, the directory's name once the renames are done.
  for (const ImageEntry& entry : entries) {
    struct stat info {};
    if (lstat(host_path(root, split_path(entry.long_path)).c_str(), &info) != 0) {
      throw std::runtime_error("mcopy left out " + entry.long_path);
    }
    if (S_ISDIR(info.st_mode)) {
      directory_times[host_path(root, split_path(entry.short_path))] = info.st_mtim;
    }
  }
  for (const ImageEntry& entry : entries) {
    const auto long_parts = split_path(entry.long_path);
    auto renamed_parts = long_parts;
    // Only the last component changes here: "Long dir/Long name.txt" becomes "Long
    // dir/LONGNA~1.TXT", and "Long dir" gets its own turn later.
    renamed_parts.back() = split_path(entry.short_path).back();
    const fs::path from = host_path(root, long_parts);
    const fs::path to = host_path(root, renamed_parts);
    if (to != from) fs::rename(from, to);
  }
  // From here on the short paths are the real ones.
  for (const ImageEntry& entry : entries) {
    const fs::path host = host_path(root, split_path(entry.short_path));
    store_attributes(host, entry.attributes, directory_times.count(host) != 0);
  }
  for (const auto& [directory, time] : directory_times) {
    // The access time is left alone; only the modification time is put back.
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    utimensat(AT_FDCWD, directory.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

fs::path make_private_directory() {
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  std::string pattern = (fs::temp_directory_path() / "qz5-image-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory: " +
                             std::string(std::strerror(errno)));
  }
  return fs::canonical(pattern);
}

}  // namespace

bool is_image_medium(const fs::path& medium) {
  // With the error code, a path that is missing or cannot be examined gives false instead of
  // throwing.
  std::error_code error;
  return fs::is_regular_file(medium, error);
}

DiskImage::DiskImage(const fs::path& image) : image_(fs::absolute(image)) {
  // Checked before the directory exists, so a refusal here leaves nothing to remove.
  if (const std::string problem = image_size_problem(image_); !problem.empty()) {
    throw DiskImageError(image_.string() + ": " + problem);
  }
  root_ = make_private_directory();
  try {
    read_out();
  } catch (const std::exception& error) {
    // The destructor does not run for an object whose constructor throws, so the directory is
    // removed here.
    release();
    throw DiskImageError(image_.string() + ": " + error.what());
  }
}

DiskImage::~DiskImage() {
  release();
}

void DiskImage::release() {
  // An empty root_ means there is nothing left to remove, which lets the destructor follow an
  // explicit release.
  if (root_.empty()) return;
  std::error_code ignored;
  fs::remove_all(root_, ignored);
  root_.clear();
}

void DiskImage::read_out() {
  const auto image = mtools::image_arguments(image_);
  // The image arguments go between the command with its options and the paths inside the image.
  auto command = [&](std::vector<std::string> argv, std::vector<std::string> tail) {
    argv.insert(argv.end(), image.begin(), image.end());
    argv.insert(argv.end(), tail.begin(), tail.end());
    mtools::Result result = mtools::run(argv);
    if (result.status != 0) {
      throw std::runtime_error("not a FAT diskette image that mtools can read (" + argv.front() +
                               ": " + mtools::failure_text(result) + ")");
    }
    return result.out;
  };
  std::vector<ImageEntry> entries = parse_attribute_listing(command({"mattrib", "-/"}, {"::"}));
  // An empty diskette is valid: root_ stays an empty directory.
  if (entries.empty()) return;

  std::vector<std::string> long_paths;
  for (const ImageEntry& entry : entries) long_paths.push_back("::/" + entry.long_path);
  // Names are matched to entries by order alone, so a missing or surplus line is an error rather
  // than a shift that would give files each other's names.
  std::stringstream short_names(command({"mshortname"}, long_paths));
  for (ImageEntry& entry : entries) {
    std::string line;
    if (!std::getline(short_names, line) || line.rfind("::/", 0) != 0) {
      throw std::runtime_error("mshortname gave no DOS name for " + entry.long_path);
    }
    entry.short_path = line.substr(3);
    if (!valid_paths(entry.long_path, entry.short_path)) {
      throw std::runtime_error("an entry has no usable name: " + entry.long_path);
    }
  }
  if (std::string extra; std::getline(short_names, extra) && !extra.empty()) {
    throw std::runtime_error("mshortname gave more names than there are entries");
  }
  // Runs only after all names have passed valid_paths; -s takes subdirectories along and -m keeps
  // the files' dates.
  command({"mcopy", "-s", "-m", "-n"}, {"::*", root_.string() + "/"});
  give_dos_names(root_, entries);
}

}  // namespace emu
