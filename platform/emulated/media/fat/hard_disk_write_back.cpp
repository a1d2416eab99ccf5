#include "media/fat/hard_disk_write_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "dos/dos_attribute_bits.h"
#include "media/fat/disk_image_tools.h"
#include "platform/host/host_error.h"
#include "platform/host/temp_folder.h"
#include "platform/pc.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using LongNames = std::map<std::string, std::string>;  // long names by short ones

// Staging folders are named by their process, so that a run killed during
// the write-back leaves nothing that a later one does not remove.
const std::string kStagingPrefix = "qz5-hd-write";

std::string dos_path(const MediumPath& path) {
  std::string text;
  for (const std::string& part : path) text += (text.empty() ? "" : "\\") + part;
  return text;
}

std::string mtools_path(const MediumPath& path) {
  std::string text = "::";
  for (const std::string& part : path) text += "/" + part;
  return path.empty() ? "::/" : text;
}

MediumPath parent_of(const MediumPath& path) { return MediumPath(path.begin(), path.end() - 1); }

void write_host_file(const fs::path& path, const Bytes& bytes, std::time_t modified) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw ImageWriteError("cannot stage " + path.string() + ": " + host_error_text(errno));
  for (size_t put = 0; put < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw ImageWriteError("cannot stage " + path.string() + ": " + host_error_text(error));
    }
    put += static_cast<size_t>(n);
  }
  const timespec times[2] = {{modified, 0}, {modified, 0}};
  futimens(fd, times);
  ::close(fd);
}

// A folder for the staged files, made by owner in the temporary directory.
class Staging {
 public:
  Staging() : folder_(make()) {}
  const fs::path& path() const { return folder_.path(); }
  fs::path host_of(const MediumPath& path) const {
    fs::path host = folder_.path();
    for (const std::string& part : path) host /= part;
    return host;
  }

 private:
  static TempFolder make() {
    try {
      return TempFolder(kStagingPrefix, {}, TempFolder::Naming::by_owner);
    } catch (const TempFolderError& error) {
      throw ImageWriteError(std::string("cannot stage the files to copy: ") + error.what());
    }
  }
  TempFolder folder_;
};

// The long name at the end of a file's line of mdir, after the size, the
// date and the time: "LONGFI~1 TXT      6 2026-12-24  12:24  Long file.txt".
std::optional<std::string> long_name_of(const std::string& line) {
  size_t at = 12;
  auto skip = [&](auto is) {
    const size_t from = at;
    while (at < line.size() && is(static_cast<unsigned char>(line[at]))) ++at;
    return at > from;
  };
  auto digits = [&] { return skip([](unsigned char c) { return std::isdigit(c) != 0; }); };
  auto blanks = [&] { return skip([](unsigned char c) { return c == ' '; }); };
  auto sign = [&](char c) { return at < line.size() && line[at] == c ? (++at, true) : false; };
  if (line.size() <= at || !blanks() || !digits() || !blanks()) return std::nullopt;
  if (!digits() || !sign('-') || !digits() || !sign('-') || !digits() || !blanks()) return std::nullopt;
  if (!digits() || !sign(':') || !digits()) return std::nullopt;
  if (line.compare(at, 2, "  ") != 0 || line.size() <= at + 2) return std::nullopt;
  return line.substr(at + 2);
}

// The volume's mtools commands: the program, the image, the rest.
class Volume {
 public:
  explicit Volume(std::string target) : target_(std::move(target)) {}
  std::vector<std::string> command(std::initializer_list<std::string> head) const {
    std::vector<std::string> argv(head);
    argv.insert(argv.begin() + 1, {"-i", target_});
    return argv;
  }
  static mtools::Result run(const std::vector<std::string>& argv) {
    mtools::Result result = mtools::run(argv);
    if (result.status != 0) {
      throw ImageWriteError(argv.front() + " failed: " + mtools::failure_text(result));
    }
    return result;
  }

  // The long names of a directory's files, as mdir lists them.
  LongNames long_names(const MediumPath& dir) const {
    const mtools::Result result = run(command({"mdir", "-a", mtools_path(dir)}));
    LongNames names;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      const std::optional<std::string> long_name = long_name_of(line);
      if (!long_name) continue;
      auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
      };
      const std::string base = trimmed(line.substr(0, 8)), extension = trimmed(line.substr(9, 3));
      names[extension.empty() ? base : base + "." + extension] = *long_name;
    }
    return names;
  }

 private:
  std::string target_;
};

// The long names of the directories where a file the image had changed: a
// file that has one goes in by it, so that it keeps it beside its short
// name, as DOS would leave both.
std::map<MediumPath, LongNames> long_names_of_changed(const Volume& volume,
                                                     const ImageChanges& changes) {
  std::map<MediumPath, LongNames> names;
  for (const MediumPath& path : changes.written) {
    const MediumPath dir = parent_of(path);
    if (changes.created.count(path) == 0 && names.count(dir) == 0) names[dir] = volume.long_names(dir);
  }
  return names;
}

// A long name of the file, when it has one on the volume.
const std::string* long_name(const std::map<MediumPath, LongNames>& names, const MediumPath& path) {
  const auto dir = names.find(parent_of(path));
  if (dir == names.end()) return nullptr;
  const auto name = dir->second.find(path.back());
  return name == dir->second.end() ? nullptr : &name->second;
}

// The files to copy, staged: in the tree, or apart with the volume path
// they go to by long name. Gives the files staged.
struct Staged {
  std::set<MediumPath> files;
  std::vector<std::pair<fs::path, std::string>> by_long_name;
};

Staged stage_files(const ImageChanges& changes, MemoryMedium& files, const Staging& tree,
                   const Staging& apart, const std::map<MediumPath, LongNames>& long_names) {
  Staged staged;
  for (const MediumPath& dir : changes.made) fs::create_directories(tree.host_of(dir));
  for (const MediumPath& path : changes.written) {
    const Bytes* bytes = files.file_bytes(dos_path(path));
    if (bytes == nullptr) continue;
    staged.files.insert(path);
    const std::time_t modified = files.look_up(parent_of(path), path.back()).modified;
    if (const std::string* name = long_name(long_names, path)) {
      const fs::path host = apart.path() / std::to_string(staged.by_long_name.size());
      write_host_file(host, *bytes, modified);
      const MediumPath dir = parent_of(path);
      staged.by_long_name.emplace_back(host, mtools_path(dir) + (dir.empty() ? "" : "/") + *name);
      continue;
    }
    const fs::path host = tree.host_of(path);
    fs::create_directories(host.parent_path());
    write_host_file(host, *bytes, modified);
  }
  return staged;
}

// The staged tree merged into the volume's root with one recursive copy,
// after the files that go by long name.
void copy_staged(const Volume& volume, const Staged& staged, const Staging& tree) {
  for (const auto& [host, name] : staged.by_long_name) {
    Volume::run(volume.command({"mcopy", "-o", "-m", "-Q", host.string(), name}));
  }
  std::vector<std::string> copy = volume.command({"mcopy", "-s", "-o", "-D", "o", "-m", "-Q"});
  const size_t before = copy.size();
  for (const auto& entry : fs::directory_iterator(tree.path())) copy.push_back(entry.path().string());
  if (copy.size() == before) return;
  copy.push_back("::/");
  Volume::run(copy);
}

// Attributes as DOS left them, one call for each combination; a copied
// file with the archive bit alone is as mcopy left it.
void set_attributes(const Volume& volume, const ImageChanges& changes, MemoryMedium& files,
                    const std::set<MediumPath>& copied) {
  std::map<uint8_t, std::vector<std::string>> by_attributes;
  std::set<MediumPath> entries = changes.written;
  entries.insert(changes.attributed.begin(), changes.attributed.end());
  for (const MediumPath& path : entries) {
    const EntryInfo entry = files.look_up(parent_of(path), path.back());
    if (entry.kind == EntryKind::none) continue;
    const auto attributes = static_cast<uint8_t>(entry.attributes & kept_attributes);
    if (attributes == DOS_ATTR_ARCHIVE && copied.count(path) != 0) continue;
    by_attributes[attributes].push_back(mtools_path(path));
  }
  for (const auto& [attributes, paths] : by_attributes) {
    std::vector<std::string> argv = volume.command({"mattrib"});
    for (auto [bit, letter] : {std::pair{DOS_ATTR_ARCHIVE, 'a'}, {DOS_ATTR_READ_ONLY, 'r'},
                               {DOS_ATTR_SYSTEM, 's'}, {DOS_ATTR_HIDDEN, 'h'}}) {
      argv.push_back(std::string((attributes & bit) != 0 ? "+" : "-") + letter);
    }
    argv.insert(argv.end(), paths.begin(), paths.end());
    Volume::run(argv);
  }
}

}  // namespace

void remove_left_staging() { remove_left_folders(kStagingPrefix); }

void put_changes(const std::string& target, const ImageChanges& changes, MemoryMedium& files) {
  const Volume volume(target);
  const std::map<MediumPath, LongNames> long_names = long_names_of_changed(volume, changes);
  const Staging tree, apart;
  const Staged staged = stage_files(changes, files, tree, apart, long_names);
  copy_staged(volume, staged, tree);
  set_attributes(volume, changes, files, staged.files);
}

}  // namespace emu
