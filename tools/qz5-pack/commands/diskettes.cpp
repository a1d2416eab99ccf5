/*
 * Makes a set of diskettes from a manifest: for each number a folder, a floppy image and, on
 * request, an ImageDisk copy. Faults in the manifest are gathered and raised together, and entries
 * in the way in OUT are refused, before anything is made. Each diskette is then built in a staging
 * folder inside OUT, where its files are checked as the installer would see them. Only when the
 * whole set stands is it moved into place, with the set record written before and after. Warnings
 * travel along in the result and are printed at the end.
 */
#include "commands/diskettes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <optional>
#include <ostream>

#include "codec/packed.h"
#include "commands/list.h"
#include "commands/pack.h"
#include "dos/dos_names.h"
#include "floppy_image.h"
#include "media/fat/archival_image.h"
#include "media/fat/disk_image.h"
#include "manifest.h"
#include "platform/host/temp_folder.h"
#include "set_record.h"
#include "stamp.h"
#include "workspace.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

constexpr unsigned kDefaultFormat = 1440;
constexpr uint32_t kSerialBase = 0x51350000;

// The serial number of the set's diskette image number: the same files
// give the same image, and a later run knows the image for its own.
uint32_t serial_of(unsigned number) {
  // Diskette 3 gets 0x51350003. The number is worked out again in refuse_what_is_in_the_way, so
  // changing the base makes images of earlier runs look foreign.
  return kSerialBase + number;
}

// What the steps share besides the manifest. make_diskettes fills it in before the checks, and the
// steps only read it.
struct Context {
  std::string label;  // the manifest as the user named it
  unsigned format = kDefaultFormat;
  bool image_disk = false;  // an ImageDisk copy of each image as well
  // Gives label:line: what, for instance "set.txt:12: a.txt is missing".
  std::string at(const ManifestFile& file, const std::string& what) const {
    return label + ":" + std::to_string(file.line) + ": " + what;
  }
  // Ends the run at the first fault. The checks made before staging add to Faults instead, so that
  // the user sees them together.
  [[noreturn]] void fail(const ManifestFile& file, const std::string& what) const {
    throw ToolError(at(file, what));
  }
};

// A staging folder in OUT, removed unless its contents were moved out;
// OUT itself, and the folders above it, go again when the staging made
// them and nothing was kept in them.
class Staging {
 public:
  // The missing folders have to be noted before create_directories makes them. With only /a there
  // and OUT being /a/b/c, made_ becomes /a/b/c, /a/b; the walk stops at the first folder that
  // exists, or at the root.
  explicit Staging(const fs::path& out) {
    std::error_code unknown;
    for (fs::path folder = fs::absolute(out).lexically_normal();
         !folder.empty() && folder != folder.parent_path() && !fs::exists(folder, unknown);
         folder = folder.parent_path()) {
      made_.push_back(folder);
    }
    fs::create_directories(out);
    try {
      // Inside OUT, so that the finished set can be moved by rename, which does not work across
      // file systems.
      folder_.emplace(".qz5-diskettes", out);
    } catch (const emu::TempFolderError& error) {
      throw OutputError(out.string(),
                        std::string("cannot make a folder there: ") + std::strerror(error.code()));
    }
  }
  ~Staging() {
    // The staging folder goes first: it lies in OUT, and remove refuses a folder that still holds
    // something. For the same reason made_ is walked from the innermost folder outwards.
    folder_.reset();
    std::error_code ignored;
    for (const fs::path& folder : made_) fs::remove(folder, ignored);  // empty ones only
  }
  // The set is in OUT: OUT stays.
  void keep_out() { made_.clear(); }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  const fs::path& path() const { return folder_->path(); }

 private:
  // Optional so that it can be made inside the constructor's try block and be removed early in the
  // destructor.
  std::optional<emu::TempFolder> folder_;
  std::vector<fs::path> made_;  // OUT and the folders above it that were made, innermost first
};

// Adds at most one fault for each file, the first that applies, since a missing file or a folder
// has no size worth judging.
void check_sources(const Manifest& manifest, const Context& context, Faults& faults) {
  for (const ManifestFile& file : manifest.files) {
    std::error_code error;
    const std::string source = file.source.string();
    if (!fs::exists(file.source, error)) {
      faults.add(file.line, context.at(file, source + " is missing"));
    } else if (!fs::is_regular_file(file.source, error)) {
      faults.add(file.line, context.at(file, source + " is not a file"));
    } else if (const std::string too_large = size_refusal(fs::file_size(file.source, error));
               !too_large.empty()) {
      faults.add(file.line, context.at(file, source + ": " + too_large));
    }
  }
}

// No two files of one diskette share a name, and no two install under one.
void check_names(const Manifest& manifest, const Context& context, Faults& faults) {
  // Both maps keep the line that took a name first: emplace leaves an existing entry alone, so a
  // message can point back to it. A plain A.TXT on diskettes 1 and 2 passes the first check, which
  // looks at one diskette at a time, and is caught by the second.
  std::map<std::pair<unsigned, std::string>, int> on_diskette;
  std::map<std::string, int> installed;
  for (const ManifestFile& file : manifest.files) {
    const auto [at, fresh] =
        on_diskette.emplace(std::pair(file.diskette, file.disk_name), file.line);
    if (!fresh) {
      faults.add(file.line, context.at(file, "diskette " + std::to_string(file.diskette) +
                                      " already has a file named " + file.disk_name + " (line " +
                                      std::to_string(at->second) + ")"));
      continue;  // it installs as the other one, too: one fault
    }
    // A packed file installs under the name stored in it, so it can clash with a plain file whose
    // diskette name differs from its own.
    const std::string name = file.packed ? file.stored_name : file.disk_name;
    const auto [same, unique] = installed.emplace(name, file.line);
    if (!unique) {
      faults.add(file.line, context.at(file, "installs as " + name + ", as line " +
                                      std::to_string(same->second) +
                                      " does: one would replace the other"));
    }
  }
}

void set_local_time(const fs::path& file, const std::string& stamp) {
  // UTIME_OMIT leaves the access time as it is; the second entry is the modification time. The
  // stamp must be one that parse_calendar accepts, as its result is used directly.
  const timespec times[2] = {{0, UTIME_OMIT}, {emu::host_time(*parse_calendar(stamp)), 0}};
  if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) {
    throw ToolError(file.string() + ": cannot set its date and time");
  }
}

// Copies a plain file; a failed read is the source's fault, a failed
// write the output's.
void copy_plain(const ManifestFile& file, const fs::path& target, const std::string& shown,
                const Context& context) {
  std::FILE* in = std::fopen(file.source.c_str(), "rb");
  if (in == nullptr) context.fail(file, file.source.string() + ": " + std::strerror(errno));
  // The x makes the open fail when the target exists, so a staged file is not overwritten.
  std::FILE* out = std::fopen(target.c_str(), "wbx");
  if (out == nullptr) {
    const int error = errno;
    std::fclose(in);
    throw OutputError(shown, std::strerror(error));
  }
  std::vector<char> buffer(1 << 16);
  // Errors are only noted in the loop, so that both files are closed before anything is thrown.
  int read_error = 0, write_error = 0;
  for (;;) {
    // A short read is still written. Only a read of nothing ends the loop, and ferror then tells a
    // failure from the end of the file.
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got == 0) {
      if (std::ferror(in)) read_error = errno != 0 ? errno : EIO;
      break;
    }
    if (std::fwrite(buffer.data(), 1, got, out) != got) {
      write_error = errno != 0 ? errno : EIO;
      break;
    }
  }
  // Closing flushes the last buffered bytes, so a full disk may show only here. An earlier write
  // error is kept, being the first cause.
  if (std::fclose(out) != 0 && write_error == 0) write_error = errno != 0 ? errno : EIO;
  std::fclose(in);
  // When both sides failed, the source is the one reported.
  if (read_error != 0) {
    context.fail(file, file.source.string() + ": cannot read: " + std::strerror(read_error));
  }
  if (write_error != 0) throw OutputError(shown, std::strerror(write_error));
}

// Puts one file into a diskette's folder: copied or packed, dated, and
// write-protected on the host when it is read-only.
fs::path stage_file(const ManifestFile& file, const fs::path& folder, const Context& context) {
  // One stamp serves twice: a packed file stores it, and the staged file itself is dated with it.
  const std::string stamp = entry_stamp(file, context.label);
  const fs::path target = folder / file.disk_name;
  // Messages say disk1/README.TXT rather than the path in the staging folder, which is gone by the
  // time the user reads them.
  const std::string shown = (folder.filename() / file.disk_name).string();
  if (file.packed) {
    PackOptions pack_options;
    pack_options.source = file.source;
    pack_options.destination = target;
    pack_options.name = file.stored_name;
    pack_options.stamp = stamp;
    // A failed write stays an OutputError, under the short name; other tool errors are laid to the
    // file's line in the manifest.
    try {
      pack(pack_options);
    } catch (const OutputError& error) {
      throw OutputError(shown, error.reason());
    } catch (const ToolError& error) {
      context.fail(file, error.what());
    }
  } else {
    copy_plain(file, target, shown, context);
  }
  // Only after the contents are written, since writing would set the modification time anew.
  set_local_time(target, stamp);
  if (file.read_only) {
    fs::permissions(target,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  return target;
}

// Bytes as whole KB, rounded up.
std::string kb_up(uint64_t bytes) {
  // 1024 bytes give 1 KB and 1025 give 2 KB; 0 stays 0.
  return std::to_string((bytes + 1023) / 1024) + " KB";
}

// What to do with a diskette that is too full: the other diskette, a
// larger format where there is one.
std::string what_to_do(unsigned number, const Context& context) {
  // Diskette 1 is sent to 2, any other to 1. The sizes rise, so the first one above the current
  // format is the next larger: 720 suggests 1200, and 1440 leaves only the moving.
  std::string text = "Move files to diskette " + std::to_string(number == 1 ? 2 : 1);
  for (const unsigned kb : {360u, 720u, 1200u, 1440u}) {
    if (kb > context.format) {
      return text + ", or make the set on a larger diskette (--format " + std::to_string(kb) +
             ", or a format line)";
    }
  }
  return text;
}

void check_fit(unsigned number, const emu::FatGeometry& geometry,
               const std::vector<const ManifestFile*>& entries,
               const std::vector<uint64_t>& sizes, const Context& context) {
  // Two limits are checked in turn: entries in the root folder, which many small files can use up
  // while space is left, and then clusters.
  const DisketteSpace space = space_of(context.format, geometry, sizes);
  const std::string which = "diskette " + std::to_string(number);
  const std::string floppy = "a " + std::to_string(context.format) + " KB diskette";
  if (space.root_entries_used > space.root_entries) {
    throw ToolError(context.label + ": " + which + " has " +
                    std::to_string(space.root_entries_used) + " files, but the root folder of " +
                    floppy + " holds " + std::to_string(space.root_entries) + ". " +
                    what_to_do(number, context));
  }
  if (space.clusters_used <= space.clusters) return;
  // The return above keeps this difference above zero. It counts whole clusters: 3 too many of
  // 1024 bytes are 3072 bytes, even if the last of them is barely used.
  const uint64_t over = uint64_t{space.clusters_used - space.clusters} * space.cluster_bytes;
  std::string on_it;
  // Entries and sizes run in step, one size for each entry; build_diskette fills them together.
  for (size_t i = 0; i < entries.size(); ++i) {
    on_it += (i ? ", " : "") + entries[i]->disk_name + " " + count_of(sizes[i], "byte") +
             " (line " + std::to_string(entries[i]->line) + ")";
  }
  throw ToolError(context.label + ": " + which + " does not fit: its files take " +
                  kb_up(space.used_bytes()) + " on " + floppy + ", which holds " +
                  kb_up(uint64_t{space.clusters} * space.cluster_bytes) + ": " +
                  std::to_string(over) + " bytes too many, in clusters of " +
                  std::to_string(space.cluster_bytes) + " bytes. On it: " + on_it + ". " +
                  what_to_do(number, context));
}

// True when the file's first two bytes are the packed file's magic.
bool starts_as_packed(const fs::path& file) {
  unsigned char magic[2] = {};
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return false;
  const size_t got = std::fread(magic, 1, sizeof magic, in);
  std::fclose(in);
  // The magic is stored low byte first. A file that cannot be opened or has fewer than two bytes
  // counts as not packed.
  return got == 2 && magic[0] == (PACKED_MAGIC & 0xFF) && magic[1] == PACKED_MAGIC >> 8;
}

// What the installer makes of each staged file, against what the manifest
// asks: a plain file that reads as packed is refused, a packed one that
// grew is worth a word.
void check_as_installed(const DisketteView& view, const std::vector<const ManifestFile*>& files,
                        const Context& context, std::vector<std::string>& warnings) {
  // Both maps point into view, so it has to outlive them.
  std::map<std::string, const SeenFile*> seen;
  for (const SeenFile& file : view.files) seen[file.name] = &file;
  std::map<std::string, const PassedOver*> passed;
  for (const PassedOver& skipped : view.passed_over) passed[skipped.name] = &skipped;
  for (const ManifestFile* file : files) {
    const std::string source = file->source.string();
    if (!file->packed && passed.count(file->disk_name)) {
      context.fail(*file, source +
                              " begins with the bytes 34 12, so the installer takes it for a "
                              "packed file, and it is not one: it would not be installed. Pack "
                              "the file: list it as packed");
    }
    const auto at = seen.find(file->disk_name);
    // Without an entry in the view there is nothing to compare, and the remaining checks are left
    // out.
    if (at == seen.end()) continue;
    const SeenFile& installed = *at->second;
    // This and the next two refusals concern a file listed as plain that is packed already: it
    // goes onto the diskette unchanged, so whatever is wrong inside it would reach the installer.
    if (!file->packed && installed.packed && !installed.problem.empty()) {
      context.fail(*file, source + " is a packed file that the installer expands wrong: " +
                              installed.problem +
                              ". Repack it with --method lzw, or list the original as packed");
    }
    if (!file->packed && installed.packed && !installed.cut_short.empty()) {
      context.fail(*file, source + " begins with the bytes 34 12, so the installer takes it for a "
                                   "packed file, and it holds " + installed.cut_short +
                              ": it would not install as it is. Pack the file: list it as packed");
    }
    if (!file->packed && installed.packed && !installed.stamp_problem.empty()) {
      context.fail(*file, source + " is a packed file whose stored stamp is invalid (" +
                              installed.stamp_problem + "): repack it with --stamp");
    }
    // Such a file is packed twice and the installer undoes one layer, so this is worth a warning
    // but does not stop the set.
    if (file->packed && starts_as_packed(file->source)) {
      warnings.push_back(context.label + ":" + std::to_string(file->line) + ": " +
                         file->source.filename().string() +
                         " is a packed file already: it installs still packed; list it as plain");
    }
    std::error_code error;
    // If the size cannot be read, file_size gives the largest value there is, and no growth is
    // reported.
    const uint64_t source_size = fs::file_size(file->source, error);
    if (file->packed && !file->may_grow && installed.size > source_size) {
      char grew[32];
      // Going from 200 to 250 bytes prints "125 %". An empty source counts as 1 byte, which avoids
      // dividing by zero.
      std::snprintf(grew, sizeof grew, "%.0f %%",
                    100.0 * static_cast<double>(installed.size) /
                        static_cast<double>(std::max<uint64_t>(source_size, 1)));
      warnings.push_back(context.label + ":" + std::to_string(file->line) + ": packing makes " +
                         file->source.filename().string() + " larger (" +
                         std::to_string(source_size) + " to " + std::to_string(installed.size) +
                         " bytes, " + grew + "): list it as plain, or add may-grow");
    }
  }
}

MadeDiskette build_diskette(unsigned number, const Manifest& manifest, const fs::path& staging,
                            const Context& context, std::vector<SeenFile>& installed,
                            std::vector<std::string>& warnings) {
  MadeDiskette made;
  made.number = number;
  made.directory = staging / ("disk" + std::to_string(number));
  made.image = staging / ("disk" + std::to_string(number) + ".img");
  const std::string image_name = made.image.filename().string();
  fs::create_directory(made.directory);
  std::vector<fs::path> files;
  std::vector<const ManifestFile*> entries;
  std::vector<uint64_t> sizes;
  std::vector<std::string> read_only;
  // The lists grow together, so one index means the same file in each. Sizes come from the staged
  // files, so a packed file counts with its packed size.
  for (const ManifestFile& file : manifest.files) {
    if (file.diskette != number) continue;
    files.push_back(stage_file(file, made.directory, context));
    entries.push_back(&file);
    sizes.push_back(fs::file_size(files.back()));
    if (file.read_only) read_only.push_back(file.disk_name);
  }
  const DisketteView view = view_diskette(made.directory, 0);
  // Comes before the image is made, so a file that would install wrong is reported ahead of a
  // diskette that is too full.
  check_as_installed(view, entries, context, warnings);
  installed.insert(installed.end(), view.files.begin(), view.files.end());
  try {
    // The order matters: check_fit needs the geometry that formatting returns, and it runs before
    // the copy so that an overfull diskette gets the message listing its files.
    const auto geometry = format_image(made.image, context.format, serial_of(number));
    check_fit(number, geometry, entries, sizes, context);
    copy_to_image(made.image, files, read_only);
  } catch (const OutputError& error) {
    throw OutputError(image_name, error.reason());
  }
  made.files = files.size();
  made.space = image_space(made.image);
  if (context.image_disk) {
    made.archival = staging / ("disk" + std::to_string(number) + ".imd");
    try {
      // Read back from the finished image, so this has to follow the copy.
      emu::write_image_disk(emu::read_diskette_drive(made.image), made.archival);
    } catch (const emu::DiskImageError& error) {
      throw OutputError(made.archival.filename().string(), error.what());
    }
  }
  return made;
}

// Plain files that turned out packed install under their stored names:
// the clash check once more, on what the installer will write.
void check_installed_names(const std::vector<SeenFile>& installed, const Context& context) {
  // Maps each installed name to the file that took it. The list spans all the diskettes, and names
  // are compared in capitals, so a.txt on one and A.TXT on another clash.
  std::map<std::string, std::string> names;
  for (const SeenFile& file : installed) {
    const std::string as = emu::dosname::upper(file.installs_as());
    const auto [earlier, fresh] = names.emplace(as, file.name);
    if (!fresh) {
      throw ToolError(context.label + ": " + file.name + " and " + earlier->second +
                      " both install as " + as + ": one would replace the other");
    }
  }
}

void warn_about_the_set(const std::vector<MadeDiskette>& made,
                        const std::vector<SeenFile>& installed, const Context& context,
                        std::vector<std::string>& warnings) {
  for (const MadeDiskette& diskette : made) {
    // Happens when numbers are skipped: files on diskettes 1 and 3 still make a diskette 2.
    if (diskette.files == 0) {
      warnings.push_back(context.label + ": diskette " + std::to_string(diskette.number) +
                         " is empty: the installer asks for it all the same");
    }
  }
  // Looks at the name a file installs as, so a packed setup program counts whatever it is called
  // on the diskette.
  const bool has_setup = std::any_of(installed.begin(), installed.end(), [](const SeenFile& file) {
    const std::string as = emu::dosname::upper(file.installs_as());
    return as == "SETUPQZ.COM" || as == "SETUPQZ.EXE";
  });
  if (!has_setup) {
    warnings.push_back(context.label +
                       ": no file installs as SETUPQZ.COM or SETUPQZ.EXE: the installer ends "
                       "with no setup program to start");
  }
}

void replace(const fs::path& from, const fs::path& to) {
  // A rename cannot replace a folder that has files in it, so the old entry goes first; a missing
  // one is no error.
  fs::remove_all(to);
  fs::rename(from, to);
}

// Refuses, before anything is made, when an OUT/diskN, diskN.img or
// diskN.imd that the set would replace or remove is not what an earlier run
// made: the first such, in one line.
void refuse_what_is_in_the_way(const SetRecord& record, unsigned count, bool image_disk) {
  std::vector<std::string> entries;
  for (unsigned number = 1; number <= count; ++number) {
    entries.push_back("disk" + std::to_string(number));
    entries.push_back("disk" + std::to_string(number) + ".img");
    if (image_disk) entries.push_back("disk" + std::to_string(number) + ".imd");
  }
  // Entries left from a larger earlier set are checked as well, since put_in_place will delete
  // them.
  for (const std::string& stale : record.stale(count, image_disk)) entries.push_back(stale);
  for (const std::string& entry : entries) {
    const std::string way = record.in_the_way(entry, serial_of(diskette_of(entry)));
    if (!way.empty()) throw ToolError(way);
  }
}

// Puts the staged set in place of an earlier one, removes what an earlier
// run made for diskettes the set no longer has, and records what is now
// there.
void put_in_place(std::vector<MadeDiskette>& set, const fs::path& out, bool image_disk,
                  SetRecord& record) {
  // The record takes the staged paths, so this comes before the moves below change them.
  for (MadeDiskette& diskette : set) {
    record.add(diskette.number, diskette.directory, diskette.image, diskette.archival);
  }
  record.write();  // what is about to be there, and what was: an end midway leaves it true
  for (MadeDiskette& diskette : set) {
    const fs::path directory = out / diskette.directory.filename();
    const fs::path image = out / diskette.image.filename();
    replace(diskette.directory, directory);
    replace(diskette.image, image);
    // The set now names the places in OUT, which are what diskettes prints.
    diskette.directory = directory;
    diskette.image = image;
    if (!diskette.archival.empty()) {
      const fs::path archival = out / diskette.archival.filename();
      replace(diskette.archival, archival);
      diskette.archival = archival;
    }
  }
  const std::set<std::string> stale =
      record.stale(static_cast<unsigned>(set.size()), image_disk);
  // Removed first and dropped from the record after, so a run that ends in between still leaves
  // them recorded as its own.
  for (const std::string& entry : stale) fs::remove_all(out / entry);
  record.drop(stale);
  record.write();
}

}  // namespace

DisketteSet make_diskettes(const DiskettesOptions& options) {
  Context context;
  context.label = options.manifest.string();
  Faults faults;
  const Manifest manifest = read_manifest(options.manifest, faults);
  // The command line wins over the manifest's format, and the default applies when neither gives
  // one.
  context.format = options.format.value_or(manifest.format.value_or(kDefaultFormat));
  context.image_disk = options.image_format == "imd";
  if (!is_floppy_format(context.format)) {
    throw ToolError("--format " + std::to_string(context.format) + ": 360, 720, 1200 or 1440");
  }
  check_sources(manifest, context, faults);
  check_names(manifest, context, faults);
  // Raised before the test for an empty manifest, so faulty lines are reported as such and not as
  // a manifest without files.
  faults.raise();
  if (manifest.files.empty()) throw ToolError(context.label + ": names no files");

  unsigned count = 0;
  // The highest number used, not how many different ones there are.
  for (const ManifestFile& file : manifest.files) count = std::max(count, file.diskette);
  SetRecord record(options.out);
  refuse_what_is_in_the_way(record, count, context.image_disk);

  DisketteSet set;
  try {
    Staging staging(options.out);
    std::vector<SeenFile> installed;
    for (unsigned number = 1; number <= count; ++number) {
      set.diskettes.push_back(
          build_diskette(number, manifest, staging.path(), context, installed, set.warnings));
    }
    check_installed_names(installed, context);
    warn_about_the_set(set.diskettes, installed, context, set.warnings);
    put_in_place(set.diskettes, options.out, context.image_disk, record);
    // Reached only when the set is in place. After an earlier failure the folders made for OUT are
    // removed, as far as they are empty.
    staging.keep_out();
  } catch (const OutputError& error) {
    throw ToolError(options.out.string() + ": cannot write the diskettes: " + error.what());
  } catch (const fs::filesystem_error& error) {
    // Only the reason is taken, as the full text may name paths in the staging folder.
    throw ToolError(options.out.string() +
                    ": cannot write the diskettes: " + error.code().message());
  }
  return set;
}

void diskettes(const DiskettesOptions& options, std::ostream& out, std::ostream& err) {
  // Throws unless the whole set was put in place, so nothing is listed for a set that failed.
  const DisketteSet set = make_diskettes(options);
  for (const std::string& warning : set.warnings) err << "qz5-pack: warning: " << warning << '\n';
  for (const MadeDiskette& made : set.diskettes) {
    out << made.image.string() << ": " << count_of(made.files, "file") << ", "
        << space_text(made.space) << '\n';
    if (!made.archival.empty()) {
      out << made.archival.string() << ": the same diskette as an ImageDisk image\n";
    }
  }
}

}  // namespace qz5pack
