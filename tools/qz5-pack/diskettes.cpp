/*
 * Builds a numbered set of DOS diskettes from a manifest, each as a host folder and a floppy image
 * with the same files. make_diskettes reads the manifest and checks sources and names before it
 * writes anything. Each diskette is then built in a staging folder inside the output folder: files
 * are staged first, and the image is filled from the staged copies. Only when the last one is
 * built are folders and images moved to their final names. Context carries the manifest's label
 * and the chosen size, so that errors can name the line or diskette concerned.
 */
#include "diskettes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "commands.h"
#include "floppy_image.h"
#include "manifest.h"
#include "stamp.h"
#include "workspace.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

constexpr unsigned kDefaultFormat = 1440;
// The diskette's number is added, so diskette 1 gets serial 51350001 and a rebuild gives it the
// same one again.
constexpr uint32_t kSerialBase = 0x51350000;

struct Context {
  std::string label;  // the manifest as the user named it
  unsigned format = kDefaultFormat;
  [[noreturn]] void fail(const ManifestFile& file, const std::string& what) const {
    throw ToolError(label + ":" + std::to_string(file.line) + ": " + what);
  }
};

// A staging folder in OUT, removed unless its contents were moved out.
class Staging {
 public:
  // The folder is made inside OUT so that the final renames stay on one file system. mkdtemp
  // replaces the X's in pattern itself, which is why pattern holds the real path afterwards.
  explicit Staging(const fs::path& out) {
    fs::create_directories(out);
    std::string pattern = (out / ".qz5-diskettes-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw ToolError(out.string() + ": cannot make a folder there");
    }
    path_ = pattern;
  }
  // Runs during a throw too, so a failure to remove goes into an ignored error code instead of a
  // second exception.
  ~Staging() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void check_sources(const Manifest& manifest, const Context& context) {
  for (const ManifestFile& file : manifest.files) {
    std::error_code error;
    // With an error code passed, a path that cannot be examined counts as missing and is reported
    // with its manifest line, where the other overload would throw.
    if (!fs::exists(file.source, error)) context.fail(file, file.source.string() + " is missing");
    if (!fs::is_regular_file(file.source, error)) {
      context.fail(file, file.source.string() + " is not a file");
    }
  }
}

// No two files of one diskette share a name, and no two install under one.
void check_names(const Manifest& manifest, const Context& context) {
  // Keyed by diskette and name, so two diskettes may each hold a packed file of the same name. The
  // second map has no diskette in its key because the whole set installs together.
  std::map<std::pair<unsigned, std::string>, int> on_diskette;
  std::map<std::string, int> installed;
  for (const ManifestFile& file : manifest.files) {
    const auto [at, fresh] =
        on_diskette.emplace(std::pair(file.diskette, file.disk_name), file.line);
    if (!fresh) {
      context.fail(file, "diskette " + std::to_string(file.diskette) +
                             " already has a file named " + file.disk_name + " (line " +
                             std::to_string(at->second) + ")");
    }
    // A packed file counts under its stored name: one that stores A.DAT clashes with a plain A.DAT
    // on any diskette.
    const std::string name = file.packed ? file.stored_name : file.disk_name;
    const auto [same, unique] = installed.emplace(name, file.line);
    if (!unique) {
      context.fail(file, "installs as " + name + ", as line " + std::to_string(same->second) +
                             " does: one would replace the other");
    }
  }
}

// The date and time a file is stored with: the manifest's, or the source's.
std::string stamp_text_of(const ManifestFile& file, const Context& context) {
  if (file.stamp) return *file.stamp;
  struct stat info {};
  if (stat(file.source.c_str(), &info) != 0)
    context.fail(file, file.source.string() + " is missing");
  const Calendar when = local_calendar(info.st_mtime);
  std::string why;
  // Only the refusal matters here; the stamp is made again later from the text.
  if (!stamp_of(when, &why)) {
    context.fail(
        file, file.source.string() + ": its modification time: " + why + " (give one with date=)");
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  return text;
}

void set_local_time(const fs::path& file, const std::string& stamp) {
  // The access time is left as it is. The stamp must already be valid text, since the parsed value
  // is used without a test.
  const timespec times[2] = {{0, UTIME_OMIT}, {emu::host_time(*parse_calendar(stamp)), 0}};
  if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) {
    throw ToolError(file.string() + ": cannot set its date and time");
  }
}

// Puts one file into a diskette's folder: copied or packed, dated, and
// write-protected on the host when it is read-only.
fs::path stage_file(const ManifestFile& file, const fs::path& folder, const Context& context) {
  // Worked out once, so that a packed file's header and the host file's own date agree.
  const std::string stamp = stamp_text_of(file, context);
  const fs::path target = folder / file.disk_name;
  try {
    if (file.packed) {
      PackOptions pack_options;
      pack_options.source = file.source;
      pack_options.destination = target;
      pack_options.name = file.stored_name;
      pack_options.stamp = stamp;
      pack(pack_options);
    } else {
      fs::copy_file(file.source, target);
    }
  } catch (const ToolError& error) {
    context.fail(file, error.what());
  } catch (const fs::filesystem_error& error) {
    context.fail(file, error.what());
  }
  // Must follow the writing, which sets the modification time to now. The image takes its dates
  // from these staged files.
  set_local_time(target, stamp);
  if (file.read_only) {
    fs::permissions(target,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  return target;
}

// Rounds up, so 1,025 bytes read as 2 KB.
std::string kb_text(uint64_t bytes) {
  return std::to_string((bytes + 1023) / 1024) + " KB";
}

// A diskette can run out in two ways: its root folder has a fixed number of entries, so many tiny
// files may be too many even with clusters left. Exactly filling either limit is accepted.
void check_fit(unsigned number, const emu::FloppyGeometry& geometry, const Usage& usage,
               const Context& context) {
  const std::string which = "diskette " + std::to_string(number);
  const std::string floppy = "a " + std::to_string(context.format) + " KB diskette";
  if (usage.entries > geometry.root_entries) {
    throw ToolError(context.label + ": " + which + " has " + std::to_string(usage.entries) +
                    " files, but the root folder of " + floppy + " holds " +
                    std::to_string(geometry.root_entries));
  }
  if (usage.clusters > geometry.data_clusters()) {
    throw ToolError(context.label + ": " + which + " does not fit: its files take " +
                    kb_text(usage.clusters * geometry.cluster_bytes()) + " on " + floppy +
                    ", which holds " +
                    kb_text(uint64_t{geometry.data_clusters()} * geometry.cluster_bytes()));
  }
}

MadeDiskette build_diskette(unsigned number, const Manifest& manifest, const fs::path& staging,
                            const Context& context) {
  MadeDiskette made;
  made.number = number;
  made.directory = staging / ("disk" + std::to_string(number));
  made.image = staging / ("disk" + std::to_string(number) + ".img");
  fs::create_directory(made.directory);
  std::vector<fs::path> files;
  std::vector<uint64_t> sizes;
  std::vector<std::string> read_only;
  for (const ManifestFile& file : manifest.files) {
    if (file.diskette != number) continue;
    files.push_back(stage_file(file, made.directory, context));
    // Measured on the staged file, because a packed file's size is known only once it is packed.
    sizes.push_back(fs::file_size(files.back()));
    if (file.read_only) read_only.push_back(file.disk_name);
  }
  // Formatting comes before the fit check, which needs the real layout, and the check comes before
  // copying, so that an overfull diskette is reported in the manifest's terms and not as an mtools
  // failure.
  const auto geometry = format_image(made.image, context.format, kSerialBase + number);
  check_fit(number, geometry, usage_of(geometry, sizes), context);
  copy_to_image(made.image, files, read_only);
  made.files = files.size();
  return made;
}

// The old target goes first because a rename cannot replace a folder that has files in it. A
// target that does not exist is no error.
void replace(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::rename(from, to);
}

}  // namespace

std::vector<MadeDiskette> make_diskettes(const DiskettesOptions& options) {
  Context context;
  context.label = options.manifest.string();
  const Manifest manifest = read_manifest(options.manifest);
  if (manifest.files.empty()) throw ToolError(context.label + ": names no files");
  // The option wins over the manifest, and the manifest over the default.
  context.format = options.format.value_or(manifest.format.value_or(kDefaultFormat));
  if (!is_floppy_format(context.format)) {
    throw ToolError("--format " + std::to_string(context.format) + ": 360, 720, 1200 or 1440");
  }
  check_sources(manifest, context);
  check_names(manifest, context);

  // Made only after the checks, so a manifest they refuse does not even create OUT.
  const Staging staging(options.out);
  unsigned count = 0;
  // The highest number decides: with files only on diskettes 1 and 3, diskette 2 is still made,
  // with an empty folder and a formatted image.
  for (const ManifestFile& file : manifest.files) count = std::max(count, file.diskette);
  std::vector<MadeDiskette> made;
  for (unsigned number = 1; number <= count; ++number) {
    made.push_back(build_diskette(number, manifest, staging.path(), context));
  }
  // Reached only when every build succeeded; an earlier throw leaves the old diskettes in place.
  // The paths are updated because the staged ones no longer exist after the move.
  for (MadeDiskette& diskette : made) {
    const fs::path directory = options.out / diskette.directory.filename();
    const fs::path image = options.out / diskette.image.filename();
    replace(diskette.directory, directory);
    replace(diskette.image, image);
    diskette.directory = directory;
    diskette.image = image;
  }
  return made;
}

}  // namespace qz5pack
