#include "diskette_view.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "codec/packed.h"
#include "codec_run.h"
#include "dos/dos_names.h"
#include "dosfile/file_copy.h"
#include "machine.h"
#include "media/fat/archival_image.h"
#include "media/memory_medium.h"
#include "floppy_image.h"
#include "scratch.h"
#include "stamp.h"
#include "stored_name.h"
#include "emulated_pc.h"
#include "errors.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

constexpr uint16_t FIND_ALL = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
// A stream cut short packs back the same but for its last codes: the last
// one or two codes, in at most this many bytes (two codes fill three).
constexpr uint64_t kLastCodesBytes = 4;

// The emulated PC with the diskette in A: and a scratch drive D: for the
// expansions, and the installer's work block.
class Reader {
 public:
  explicit Reader(const fs::path& medium) : pc_({{'A', medium}, {'D', scratch_.path()}}, 'D') {}

  // Every root entry the scan finds with hidden, system and directory
  // entries included, in the scan's order.
  std::vector<DirEntry> scan() {
    std::vector<DirEntry> entries;
    DirEntry* entry = nullptr;
    for (uint16_t error = dir_find_first("A:*.*", FIND_ALL, &entry); error == 0;
         error = dir_find_next()) {
      entries.push_back(*entry);
    }
    return entries;
  }

  // The first 25 bytes as the installer reads them; nullopt when the file
  // cannot be opened as an input channel (the installer then copies it).
  std::optional<PackedHeader> header(const std::string& name) {
    FileChannel* input = nullptr;
    if (pc_.open_input("A:" + name, &input) != 0) {
      return std::nullopt;
    }
    PackedHeader header{};
    packed_read_header(input, &header);
    channel_close(input);
    return header;
  }

  // The sectors the diskette could not give of a file, as a problem; empty
  // when every sector reads.
  std::string unreadable(const std::string& name) {
    auto* medium = dynamic_cast<emu::MemoryMedium*>(&pc_.machine().files.medium('A', 0));
    if (medium == nullptr) return "";
    const auto parts = medium->unreadable_parts(name);
    if (parts.empty()) return "";
    std::string text = parts.front().sector + " cannot be read";
    if (parts.size() > 1) text += " (nor " + std::to_string(parts.size() - 1) + " more)";
    return text + ": the installer's read of it fails there, so it does not install whole";
  }

  // Expands the packed file as the installer does, and tells how it comes
  // out: its size, and what is wrong with it.
  void expand(SeenFile& file) {
    file.problem = run("A:" + file.name, "OUT.TMP", Step::expand_packed, Method::lzw);
    file.installed_size = fs::file_size(scratch_.path() / "OUT.TMP");
    if (!file.problem.empty()) {
      file.problem = "damaged stream: " + file.problem + ": it installs short or wrong";
      return;
    }
    // A stream that lzw packing of its expansion does not give back was cut
    // short, when they differ only in its last codes, or made another way:
    // either way the installer's expansion of it is not what was packed.
    file_copy(("A:" + file.name).c_str(), "D:ORIG.TMP", pc_.segment(), 0, EmulatedPc::kBlockBytes);
    run("D:OUT.TMP", "REPACK.TMP", Step::pack, Method::lzw);
    const fs::path original = scratch_.path() / "ORIG.TMP";
    const fs::path out = scratch_.path() / "OUT.TMP";
    std::error_code error;
    const uint64_t stream = fs::file_size(original, error) - PACKED_HEADER_SIZE;
    if (const auto differ =
            first_difference(original, PACKED_HEADER_SIZE, scratch_.path() / "REPACK.TMP")) {
      if (*differ + kLastCodesBytes >= stream) {
        file.problem = "it is cut short: its stream ends " + std::to_string(stream) +
                       " bytes in, within or just after a code; it installs only the " +
                       std::to_string(file.installed_size) + " bytes before the cut";
      } else {
        file.problem =
            "its stream is not lzw as qz5-pack packs it (packed with --method rle?): "
            "it installs wrong";
      }
      return;
    }
    // Run-length coded bytes that code back to themselves exactly: the
    // file was packed with lzw-rle, and installs still coded.
    run("D:OUT.TMP", "RUNS.TMP", Step::expand, Method::rle);
    if (!first_difference(scratch_.path() / "RUNS.TMP", 0, out)) return;
    run("D:RUNS.TMP", "RECODED.TMP", Step::pack, Method::rle);
    if (!first_difference(scratch_.path() / "RECODED.TMP", 0, out)) {
      file.problem =
          "it expands to run-length coded bytes (packed with --method lzw-rle?): "
          "it installs still coded";
    }
  }

 private:
  enum class Step { expand_packed, expand, pack };

  // Runs one codec entry point from a DOS file (past its header for a
  // packed one) into a scratch file; gives the codec's complaint, if any.
  std::string run(const std::string& from, const std::string& to, Step step, Method method) {
    FileChannel* input = nullptr;
    FileChannel* output = nullptr;
    if (pc_.open_input(from, &input) != 0) return "cannot read it";
    if (pc_.open_output("D:" + to, &output) != 0) {
      channel_close(input);
      throw ToolError(scratch_.path().string() + ": cannot write there");
    }
    if (step == Step::expand_packed) {
      PackedHeader skipped{};
      packed_read_header(input, &skipped);
    }
    if (step != Step::pack) {
      expand_stream(method, input, output);
    } else {
      pack_stream(method, input, output);
    }
    const std::string complaint = codec_error_text();
    channel_close(output);
    channel_close(input);
    return complaint;
  }

  ScratchFolder scratch_{"qz5-pack"};
  EmulatedPc pc_;
};

// 1 to 8 characters, then perhaps a dot and 1 to 3 more, whatever they are.
bool has_8_3_shape(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return !name.empty() && name.size() <= 8;
  const size_t extension = name.size() - dot - 1;
  return dot >= 1 && dot <= 8 && extension >= 1 && extension <= 3 &&
         name.find('.', dot + 1) == std::string::npos;
}

std::string host_only_reason(const std::string& name) {
  if (name.front() == '.') return "a dot file: no DOS name, DOS does not see it";
  if (emu::dosname::is_device(name)) return "a DOS device name: DOS opens the device instead";
  if (!has_8_3_shape(name)) return "not an 8.3 name: DOS does not see it";
  if (!emu::dosname::is_valid(name)) return "a name DOS cannot have: DOS does not see it";
  return "DOS does not see it (another file has the same DOS name, or it is a link)";
}

// Host entries of a folder that the emulated DOS shows no file for.
void add_host_only(const fs::path& folder, const std::set<std::string>& seen,
                   std::vector<PassedOver>& passed_over) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::set<std::string> shown = seen;
  for (const std::string& name : names) {
    const std::string dos = emu::dosname::upper(name);
    if (emu::dosname::is_valid(name) && shown.count(dos)) {
      shown.erase(dos);  // the one the DOS name stands for
      continue;
    }
    passed_over.push_back({name, host_only_reason(name)});
  }
}

DisketteSpace folder_space(unsigned kb, const std::vector<DirEntry>& entries) {
  std::vector<uint64_t> sizes;
  for (const DirEntry& entry : entries) sizes.push_back(entry.directory ? 1 : entry.size);
  return space_of(kb, format_geometry(kb), sizes);
}

std::string passed_over_reason(const DirEntry& entry) {
  if (entry.directory) return "a subdirectory: the installer takes files of the root only";
  if (entry.hidden && entry.system) return "hidden and system: the installer's scan skips them";
  if (entry.hidden) return "hidden: the installer's scan skips hidden files";
  return "a system file: the installer's scan skips system files";
}

}  // namespace

DisketteView view_diskette(const fs::path& medium, unsigned folder_kb) {
  std::error_code error;
  DisketteView view;
  view.path = medium;
  view.image = fs::is_regular_file(medium, error);
  if (!view.image && !fs::is_directory(medium, error)) {
    throw ToolError(medium.string() + ": neither a diskette folder nor a floppy image");
  }
  Reader reader(medium);
  const std::vector<DirEntry> entries = reader.scan();
  std::set<std::string> seen;
  std::map<std::string, std::string> installed;  // installed name to its file
  for (const DirEntry& entry : entries) {
    seen.insert(entry.name);
    if (entry.directory || entry.hidden || entry.system) {
      view.passed_over.push_back({entry.name, passed_over_reason(entry)});
      continue;
    }
    if (emu::dosname::is_device(entry.name)) {
      view.passed_over.push_back({entry.name, host_only_reason(entry.name)});
      continue;
    }
    SeenFile file;
    file.name = entry.name;
    file.size = entry.size;
    file.read_only = entry.read_only != 0;
    file.stamp = entry.stamp;
    file.installed_size = entry.size;
    const std::optional<PackedHeader> header = reader.header(entry.name);
    if (header && packed_is_packed(&*header)) {
      // Past a cut the header reads as FFh bytes: neither its name nor its
      // stamp is the file's own, so the cut is what is told.
      const std::string cut = header_cut_short(entry.size);
      if (!packed_name_valid(&*header)) {
        view.passed_over.push_back(
            {entry.name,
             cut.empty() ? "a damaged header: it begins as a packed file, but its stored name \"" +
                               printable(header_name(*header)) + "\" is refused"
                         : "cut short: it begins as a packed file, but holds " + cut});
        continue;
      }
      file.packed = true;
      file.stored_name = header_name(*header);
      file.stamp = header->stamp;
      file.cut_short = cut;
      file.stamp_problem = cut.empty() ? stamp_problem(header->stamp) : "its header is cut short";
      reader.expand(file);
    }
    if (const std::string lost = reader.unreadable(entry.name); !lost.empty()) {
      file.unreadable = true;
      file.problem = file.problem.empty() ? lost : lost + "; " + file.problem;
    }
    const std::string as = emu::dosname::upper(file.installs_as());
    if (auto [earlier, fresh] = installed.emplace(as, file.name); !fresh) {
      if (!file.problem.empty()) file.problem += "; ";
      file.problem += "it replaces the " + as + " installed from " + earlier->second;
      earlier->second = file.name;
    }
    view.files.push_back(std::move(file));
  }
  if (view.image) {
    if (const auto format = emu::archival_format(medium)) view.archival = emu::format_name(*format);
    view.space = image_space(medium);
  } else {
    add_host_only(medium, seen, view.passed_over);
    if (folder_kb != 0) view.space = folder_space(folder_kb, entries);
  }
  return view;
}

std::vector<fs::path> diskettes_in(const fs::path& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return {path};
  std::vector<fs::path> found;
  for (unsigned number = 1;; ++number) {
    const std::string stem = "disk" + std::to_string(number);
    std::optional<fs::path> diskette;
    for (const char* suffix : {".img", ".imd", ""}) {
      if (fs::exists(path / (stem + suffix), error)) {
        diskette = path / (stem + suffix);
        break;
      }
    }
    if (!diskette) break;
    found.push_back(*diskette);
  }
  if (found.empty()) return {path};
  return found;
}

}  // namespace qz5pack
