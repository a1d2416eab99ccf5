#include "commands/verify.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>

#include "commands/list.h"
#include "commands/pack.h"
#include "commands/unpack.h"
#include "dos/dos_names.h"
#include "errors.h"
#include "headless_front_end.h"
#include "json.h"
#include "manifest.h"
#include "media/fat/disk_image.h"
#include "media/memory_medium.h"
#include "scratch.h"
#include "session/install_session.h"
#include "stamp.h"
#include "stored_name.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

// Enter in each field, then a key at each diskette's prompt; and one for
// each file the installer says it cannot install, which waits for a key.
const char* const kUserKeys = "<Enter><Enter>xx";
// The installer as a user starts it, from the first diskette.
const char* const kInstallerDosName = "A:\\INSTALL.EXE";

// What the manifest asks to be installed: its bytes and its date.
struct Expected {
  std::string line;  // "MANIFEST:N"
  fs::path file;     // its bytes
  bool packed = false;  // file is a packed file: its expansion is expected
  Calendar when{};
};

Calendar even_seconds(Calendar when) {
  when.second &= ~1;
  return when;
}

// A plain source that is itself a packed file installs as its expansion,
// under its stored name and stamp.
bool expected_from_packed(const ManifestFile& file, std::string* name, Expected* expected) {
  PackedHeader header{};
  std::ifstream in(file.source, std::ios::binary);
  in.read(reinterpret_cast<char*>(&header), PACKED_HEADER_SIZE);
  if (!in || header.magic[0] != (PACKED_MAGIC & 0xFF) || header.magic[1] != PACKED_MAGIC >> 8) {
    return false;
  }
  *name = header_name(header);
  expected->when = calendar_of(header.stamp);
  expected->file = file.source;
  expected->packed = true;
  return true;
}

std::map<std::string, Expected> expected_files(const VerifyOptions& options) {
  const Manifest manifest = read_manifest(options.manifest);
  std::map<std::string, Expected> expected;
  for (const ManifestFile& file : manifest.files) {
    Expected one;
    one.line = options.manifest.string() + ":" + std::to_string(file.line);
    std::string name = file.packed ? file.stored_name : file.disk_name;
    if (file.packed || !expected_from_packed(file, &name, &one)) {
      one.file = file.source;
      one.when = *parse_calendar(entry_stamp(file, options.manifest.string()));
    }
    one.when = even_seconds(one.when);
    expected[emu::dosname::upper(name)] = std::move(one);
  }
  return expected;
}

std::map<std::string, std::string> unreadable_files(const std::vector<fs::path>& images);

// Runs the installer in an install session with the diskettes in A: and
// the drive as C:, as a user starts it from the first diskette, headless,
// with the keys a user types. Gives what it started at the end, or why it
// started nothing.
std::string install(const std::vector<fs::path>& images, const fs::path& drive_c,
                    size_t unreadable_files) {
  emu::MachineConfig config;
  config.drives['A'] = images;
  config.drives['C'] = {drive_c};
  config.current_drive = 'C';
  const std::string keys = kUserKeys + std::string(unreadable_files, 'x');
  std::optional<emu::InstallSession> session;
  try {
    session.emplace(config);
  } catch (const emu::MediaError& error) {
    throw ToolError(error.what());
  }
  session->machine().program.set_echo(false);
  frontend::HeadlessFrontEnd front_end(session->machine(), keys, std::nullopt);
  std::string started;
  emu::SessionRun run;
  run.args = {kInstallerDosName};
  run.front_end = &front_end;
  run.chain = [&](const emu::ChainRequest& request) -> uint16_t {
    started = request.dos_path;
    for (size_t i = 1; i < request.args.size(); ++i) started += " " + request.args[i];
    throw emu::ProgramChained{};
  };
  const emu::InstallEnd end = session->run(run);
  switch (end.how) {
    case emu::InstallEnd::How::returned:
      started = "nothing: the installer found no setup program";
      break;
    case emu::InstallEnd::How::chained:
      break;
    case emu::InstallEnd::How::exited:
      started = "nothing: the installer ended with status " + std::to_string(end.status);
      break;
    case emu::InstallEnd::How::keys_ran_out:
      throw ToolError("the installer waited for more keys than a user types at it");
  }
  return started;
}

// Compares two files a piece at a time, up to the first difference. Gives
// nothing when they are the same, else the difference in words.
std::optional<std::string> content_difference(const fs::path& installed, const fs::path& expected) {
  std::error_code error;
  const uint64_t installed_size = fs::file_size(installed, error);
  const uint64_t expected_size = expected.empty() ? 0 : fs::file_size(expected, error);
  std::ifstream a(installed, std::ios::binary);
  std::ifstream b;
  if (!expected.empty()) b.open(expected, std::ios::binary);
  constexpr size_t kPiece = 1 << 16;
  std::vector<char> left(kPiece), right(kPiece);
  uint64_t offset = 0;
  const uint64_t common = std::min(installed_size, expected_size);
  while (offset < common) {
    const auto want = static_cast<std::streamsize>(std::min<uint64_t>(kPiece, common - offset));
    a.read(left.data(), want);
    b.read(right.data(), want);
    if (a.gcount() != want || b.gcount() != want) break;
    const auto [at, other] = std::mismatch(left.begin(), left.begin() + want, right.begin());
    if (at != left.begin() + want) {
      return count_of(installed_size, "byte") + " installed, " + std::to_string(expected_size) +
             " in the source, first different at byte " +
             std::to_string(offset + static_cast<uint64_t>(at - left.begin()));
    }
    offset += static_cast<uint64_t>(want);
  }
  if (offset == common && installed_size == expected_size && !expected.empty()) {
    return std::nullopt;
  }
  if (expected.empty()) {
    return count_of(installed_size, "byte") + " installed, but the source cannot be expanded";
  }
  if (offset < common) return count_of(installed_size, "byte") + " installed, unreadable";
  return count_of(installed_size, "byte") + " installed, " + std::to_string(expected_size) +
         " in the source, the same up to the shorter's end";
}

bool same(const Calendar& a, const Calendar& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// True when the installed file packs to the packed source's own stream:
// then it is that stream's expansion, without the expansion being made.
bool packs_to(const fs::path& installed, const fs::path& packed, const fs::path& scratch) {
  PackOptions repack;
  repack.source = installed;
  repack.destination = scratch / "REPACKED.QZ";
  repack.name = "REPACKED";
  repack.stamp = "1980-01-01 00:00:00";
  repack.force = true;
  repack.progress = false;
  pack(repack);
  const bool same = !first_difference(packed, PACKED_HEADER_SIZE, repack.destination,
                                      PACKED_HEADER_SIZE);
  fs::remove(repack.destination);
  return same;
}

// How the installed file differs from the packed source's expansion, which
// is made only as far as one byte past the installed file's size.
std::optional<std::string> expansion_difference(const fs::path& installed,
                                                const fs::path& packed,
                                                const fs::path& scratch) {
  if (packs_to(installed, packed, scratch)) return std::nullopt;
  const ScratchFolder folder("expanded", scratch);
  UnpackOptions expand;
  expand.packed = packed;
  expand.directory = folder.path();
  std::error_code error;
  expand.limit = fs::file_size(installed, error) + 1;
  try {
    return content_difference(installed, unpack(expand));
  } catch (const ExpansionTooLarge&) {
    return count_of(fs::file_size(installed, error), "byte") +
           " installed, and the source expands to more";
  } catch (const ToolError&) {
    return content_difference(installed, {});  // it cannot be expanded: nothing installs right
  }
}

Verdict compare(const std::string& name, const fs::path& installed, const Expected& expected,
                const fs::path& scratch) {
  const auto difference = expected.packed
                              ? expansion_difference(installed, expected.file, scratch)
                              : content_difference(installed, expected.file);
  if (difference) return {name, Verdict::Kind::content, *difference};
  struct stat info {};
  stat(installed.c_str(), &info);
  const Calendar when = local_calendar(info.st_mtime);
  if (!same(when, expected.when)) {
    return {name, Verdict::Kind::date,
            "installed with " + calendar_text(when) + ", the manifest asks for " +
                calendar_text(expected.when)};
  }
  return {name, Verdict::Kind::match, ""};
}

// The files of the images that the diskettes cannot give whole, by their
// names there: which image and which sector fails.
std::map<std::string, std::string> unreadable_files(const std::vector<fs::path>& images) {
  std::map<std::string, std::string> lost;
  for (const fs::path& image : images) {
    if (!emu::is_image_medium(image)) continue;  // a folder's files read whole
    std::shared_ptr<emu::MemoryMedium> medium;
    try {
      medium = emu::read_image(image);
    } catch (const emu::DiskImageError&) {
      continue;  // the installation says why it was refused
    }
    for (const std::string& name : *medium->list({})) {
      const auto parts = medium->unreadable_parts(name);
      if (parts.empty()) continue;
      lost[name] = name + " on " + image.filename().string() + ": " + parts.front().sector +
                   " cannot be read";
    }
  }
  return lost;
}

// Diskette N of the set in OUT in the first form found there: its raw
// image, its ImageDisk copy, or its folder. A set copied for keeping may
// hold only one of them; each installs alike.
std::optional<fs::path> diskette_of_set(const fs::path& out, unsigned number) {
  const std::string stem = "disk" + std::to_string(number);
  std::error_code error;
  for (const char* ending : {".img", ".imd"}) {
    const fs::path image = out / (stem + ending);
    if (fs::is_regular_file(image, error)) return image;
  }
  if (fs::is_directory(out / stem, error)) return out / stem;
  return std::nullopt;
}

const char* kind_text(Verdict::Kind kind) {
  switch (kind) {
    case Verdict::Kind::match:
      return "ok";
    case Verdict::Kind::content:
      return "CONTENT";
    case Verdict::Kind::date:
      return "DATE";
    case Verdict::Kind::missing:
      return "MISSING";
    case Verdict::Kind::extra:
      return "EXTRA";
  }
  return "";
}

}  // namespace

bool Verification::all_match() const {
  return std::all_of(verdicts.begin(), verdicts.end(),
                     [](const Verdict& v) { return v.kind == Verdict::Kind::match; });
}

Verification verify(const VerifyOptions& options) {
  Verification result;
  for (unsigned number = 1; number <= kInstallerDiskettes; ++number) {
    if (auto diskette = diskette_of_set(options.out, number)) result.images.push_back(*diskette);
  }
  if (result.images.empty()) {
    throw ToolError((options.out / "disk1.img").string() +
                    ": missing (make the set with qz5-pack diskettes first)");
  }
  const ScratchFolder scratch("qz5-verify");
  const std::map<std::string, Expected> expected = expected_files(options);
  const fs::path drive_c = scratch.path() / "drive-c";
  fs::create_directory(drive_c);
  const std::map<std::string, std::string> lost = unreadable_files(result.images);
  result.setup = install(result.images, drive_c, lost.size());

  const fs::path destination = drive_c / "QZ5";
  std::map<std::string, fs::path> installed;
  std::error_code error;
  if (fs::is_directory(destination, error)) {
    for (const auto& entry : fs::directory_iterator(destination)) {
      installed[entry.path().filename().string()] = entry.path();
    }
  }
  for (const auto& [name, wanted] : expected) {
    const auto at = installed.find(name);
    if (at == installed.end()) {
      result.verdicts.push_back(
          {name, Verdict::Kind::missing, "not installed (" + wanted.line + ")"});
    } else {
      result.verdicts.push_back(compare(name, at->second, wanted, scratch.path()));
    }
  }
  for (const auto& [name, path] : installed) {
    if (expected.count(name) == 0) {
      result.verdicts.push_back(
          {name, Verdict::Kind::extra, "installed, but the manifest names no such file"});
    }
  }
  for (Verdict& verdict : result.verdicts) {
    const auto at = lost.find(verdict.name);
    if (verdict.kind != Verdict::Kind::match && at != lost.end()) {
      verdict.detail += "; " + at->second;
    }
  }
  std::sort(result.verdicts.begin(), result.verdicts.end(),
            [](const Verdict& a, const Verdict& b) { return a.name < b.name; });
  return result;
}

void print_verification(const Verification& result, std::ostream& out) {
  out << "installed from";
  for (const fs::path& image : result.images) out << ' ' << image.string();
  out << " into C:\\QZ5; at the end it started " << result.setup << "\n\n";
  char line[64];
  std::snprintf(line, sizeof line, "%-12s  %-7s  ", "FILE", "RESULT");
  out << line << "DIFFERENCE\n";
  size_t differ = 0;
  for (const Verdict& verdict : result.verdicts) {
    std::snprintf(line, sizeof line, "%-12s  %-7s  ", printable(verdict.name).c_str(),
                  kind_text(verdict.kind));
    std::string row = line + verdict.detail;
    row.erase(row.find_last_not_of(' ') + 1);
    out << row << '\n';
    if (verdict.kind != Verdict::Kind::match) ++differ;
  }
  out << '\n';
  if (differ == 0) {
    out << "all as the manifest asks: " << count_of(result.verdicts.size(), "file") << '\n';
  } else {
    out << differ << " of " << count_of(result.verdicts.size(), "file")
        << " not as the manifest asks\n";
  }
}

void print_verification_json(const Verification& result, std::ostream& out) {
  out << "{\"images\": [";
  for (size_t i = 0; i < result.images.size(); ++i) {
    out << (i ? ", " : "") << json_string(result.images[i].string());
  }
  out << "],\n \"started\": " << json_string(result.setup) << ",\n \"files\": [";
  for (size_t i = 0; i < result.verdicts.size(); ++i) {
    const Verdict& verdict = result.verdicts[i];
    out << (i ? ",\n  " : "\n  ") << "{\"name\": " << json_string(verdict.name)
        << ", \"result\": " << json_string(kind_text(verdict.kind))
        << ", \"difference\": " << json_string_or_null(verdict.detail) << "}";
  }
  out << (result.verdicts.empty() ? "" : "\n ") << "],\n \"all_match\": "
      << (result.all_match() ? "true" : "false") << "}\n";
}

bool verify_and_report(const VerifyOptions& options, std::ostream& out) {
  const Verification result = verify(options);
  if (options.json) {
    print_verification_json(result, out);
  } else {
    print_verification(result, out);
  }
  return result.all_match();
}

}  // namespace qz5pack
