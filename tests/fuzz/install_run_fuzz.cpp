// The whole installation run on the emulated PC, over diskettes whose files
// (names, attributes, sizes, plain and packed contents) and faults (a drive
// that fills at some byte, bad bytes on a diskette, failing DOS services)
// come from the input, with the dialogue's keys from a key script. Each run
// must keep to these:
// - nothing changes on the diskettes, on the other hard disk, or on the
//   destination drive outside the destination directory;
// - every file the run did not name as not installed is there whole: a
//   plain file as its source, a packed one as what was packed;
// - nothing else appears in the destination: no hidden file, no
//   subdirectory's file, no name the diskettes did not give;
// - the run ends by chaining (or trying to) or with the memory error,
//   never by running out of keys;
// - it makes a bounded number of DOS calls for each input byte.
// Every drive is a medium in memory, so that no input touches a host file.
// With QZ5_FUZZ_SHOW set, it prints what an input made (files, faults,
// messages), for looking into a failure.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bios/cp437.h"
#include "codec/lzw.h"
#include "codec/packed.h"
#include "dos/dos_names.h"
#include "session/install_session.h"
#include "dosfile/channel.h"
#include "installer/install_state.h"
#include "key_script.h"
#include "machine.h"
#include "media/memory_medium.h"
#include "scripted_keys.h"
#include "support/local_time.h"
#include "system_state.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Stamp = qz5test::CalendarTime;
using Media = std::shared_ptr<emu::MemoryMedium>;

// A file as it stands on a medium: its DOS path from the root, content,
// date and time, and read-only bit.
struct DiskFile {
  std::string path;
  Bytes bytes;
  Stamp stamp;
  bool read_only = false;
};

constexpr uint64_t CALLS_PER_INPUT_BYTE = 64;
constexpr uint64_t CALLS_AT_LEAST = 2048;
constexpr size_t LARGEST_FILE = 70000;  // more than two of the run's buffers
const std::string MEMORY_ERROR = "Critical Error:  Memory management blown";

// Names the broken rule before the fuzzer records the input.
#define CHECK(condition)                                                               \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "install_run: %s fails (line %d)\n", #condition, __LINE__); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)

std::string upper(const std::string& text) {
  return emu::dosname::upper(text);
}

// Letters a to z in capitals; other bytes, UTF-8 ones too, as they are.
std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Whether a message named the file; messages show names in UTF-8, and a
// stored name as the header gives it.
bool was_named(const std::set<std::string>& named, const std::string& name) {
  return named.count(ascii_upper(emu::cp437_to_utf8(name))) != 0;
}

// A name the emulated DOS can create a file under.
bool creatable(const std::string& name) {
  return emu::dosname::is_valid(name) && !emu::dosname::is_device(name);
}

// A DOS-like name: mostly letters and digits, now and then any byte; the
// emulated DOS refuses what it cannot hold, and such a file is left out.
std::string file_name(FuzzedDataProvider& data) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-!$~#";
  auto character = [&] {
    const auto choice = data.ConsumeIntegral<uint8_t>();
    return choice < 0xF0 ? letters[choice % (sizeof letters - 1)]
                         : static_cast<char>(data.ConsumeIntegral<uint8_t>());
  };
  std::string name;
  const int stem = data.ConsumeIntegralInRange(1, 8);
  for (int i = 0; i < stem; ++i) name += character();
  const int extension = data.ConsumeIntegralInRange(0, 3);
  if (extension > 0) name += '.';
  for (int i = 0; i < extension; ++i) name += character();
  return name;
}

Stamp stamp_of(FuzzedDataProvider& data) {
  return {data.ConsumeIntegralInRange(1980, 2107), data.ConsumeIntegralInRange(1, 12),
          data.ConsumeIntegralInRange(1, 28),      data.ConsumeIntegralInRange(0, 23),
          data.ConsumeIntegralInRange(0, 59),      2 * data.ConsumeIntegralInRange(0, 29)};
}

// Bytes that do not repeat much, so that they pack poorly.
Bytes noise_bytes(size_t count, uint32_t seed) {
  Bytes bytes(count);
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245U + 12345U;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// A packed file's header: the magic, a raw 17-byte name field, the stamp.
Bytes header_bytes(const char (&name_field)[17], const Stamp& stamp) {
  Bytes header = {0x34, 0x12};
  header.insert(header.end(), name_field, name_field + 17);
  int year = stamp.year - 1900;
  if (year >= 100) year -= 100;
  for (const int part : {stamp.hour, stamp.minute, stamp.second, stamp.month, stamp.day, year}) {
    header.push_back(static_cast<uint8_t>(part));
  }
  return header;
}

// Packs with the system's own packer on an emulated PC of its own, which
// lives while the input's files are made (one machine at a time).
class Packer {
 public:
  Packer() : drive_(std::make_shared<emu::MemoryMedium>("packing")) {
    emu::MachineConfig config;
    config.media = {{'P', {drive_}}};
    config.current_drive = 'P';
    machine_ = std::make_unique<emu::Machine>(config);
  }

  Bytes pack(const Bytes& header, const Bytes& content) {
    drive_->put_file("IN.BIN", content);
    FileChannel* input = nullptr;
    FileChannel* output = nullptr;
    if (channel_open('I', "P:\\IN.BIN", &input, 0x2000, 0, 0x8000) != 0) std::abort();
    if (channel_open('O', "P:\\OUT.BIN", &output, 0x3000, 0, 0x8000) != 0) std::abort();
    for (const uint8_t byte : header) channel_put(output, byte);
    lzw_pack(input, output);
    if (channel_close(output) != 0) std::abort();
    channel_close(input);
    return *drive_->file_bytes("OUT.BIN");
  }

 private:
  Media drive_;
  std::unique_ptr<emu::Machine> machine_;
};

// Content of a size the input picks: its own bytes, or bytes grown from a
// few of them (runs that pack well, or noise that packs poorly).
Bytes content_of(FuzzedDataProvider& data) {
  const auto form = data.ConsumeIntegral<uint8_t>();
  if (form < 0x80) return data.ConsumeBytes<uint8_t>(data.ConsumeIntegralInRange<size_t>(0, 600));
  const size_t size = data.ConsumeIntegralInRange<size_t>(0, LARGEST_FILE);
  const auto seed = data.ConsumeIntegral<uint32_t>();
  if (form < 0xC0) return Bytes(size, static_cast<uint8_t>(seed));
  return noise_bytes(size, seed);
}

// One file of a diskette, and what the run should make of it.
struct SourceFile {
  DiskFile file;
  uint8_t attributes = 0;  // hidden and system bits
  bool in_subdirectory = false;
  bool known_content = false;  // plain, or packed from `content`
  Bytes content;               // what a whole installation gives
  Stamp stamp;                 // and the date and time it gets
};

SourceFile source_file(FuzzedDataProvider& data, Packer& packer) {
  SourceFile source;
  source.file.path = file_name(data);
  source.file.stamp = stamp_of(data);
  source.stamp = source.file.stamp;
  const auto flags = data.ConsumeIntegral<uint8_t>();
  source.file.read_only = (flags & 0x01) != 0;
  if ((flags & 0x06) == 0x06) source.attributes = DOS_ATTR_HIDDEN;
  if ((flags & 0x18) == 0x18) source.attributes |= DOS_ATTR_SYSTEM;
  source.in_subdirectory = (flags & 0xE0) == 0xE0;
  if (source.in_subdirectory) source.file.path = "SUB\\" + source.file.path;

  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:  // plain
    default:
      source.file.bytes = content_of(data);
      source.content = source.file.bytes;
      source.known_content = true;
      break;
    case 1: {  // packed, with a stored name that may be refused
      const std::string stored = data.ConsumeBool() ? file_name(data) : source.file.path;
      source.content = content_of(data);
      const Stamp stored_stamp = stamp_of(data);
      source.stamp = stored_stamp;
      char field[17] = {};
      if (data.ConsumeBool()) {
        std::memcpy(field, stored.data(), std::min<size_t>(stored.size(), 16));
      } else {
        for (char& c : field) c = static_cast<char>(data.ConsumeIntegral<uint8_t>());
      }
      source.file.bytes = packer.pack(header_bytes(field, stored_stamp), source.content);
      source.known_content = true;
      // Cut short now and then: the stream ends early.
      if (data.ConsumeIntegral<uint8_t>() >= 0xE0) {
        source.file.bytes.resize(data.ConsumeIntegralInRange<size_t>(0, source.file.bytes.size()));
        source.known_content = false;
      }
      break;
    }
    case 2: {  // a header with any code stream behind it
      const std::string name = file_name(data);
      char field[17] = {};
      std::memcpy(field, name.data(), std::min<size_t>(name.size(), 16));
      Bytes header = header_bytes(field, stamp_of(data));
      const Bytes stream = data.ConsumeBytes<uint8_t>(data.ConsumeIntegralInRange<size_t>(0, 400));
      header.insert(header.end(), stream.begin(), stream.end());
      source.file.bytes = header;
      break;
    }
    case 3:  // any bytes at all
      source.file.bytes = data.ConsumeBytes<uint8_t>(data.ConsumeIntegralInRange<size_t>(0, 64));
      source.content = source.file.bytes;
      source.known_content = true;
      break;
  }
  return source;
}

// The name a visible file is installed under, or "" for none: a packed
// file's stored name when the header holds a valid one, a plain file's own.
std::string installed_name(const SourceFile& source) {
  const Bytes& bytes = source.file.bytes;
  PackedHeader header;
  std::memset(&header, 0xFF, sizeof header);
  if (!bytes.empty()) std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof header));
  if (!packed_is_packed(&header)) return upper(source.file.path);
  if (!packed_name_valid(&header)) return "";
  return upper(header.name);
}

bool looks_packed(const Bytes& bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x34 && bytes[1] == 0x12;
}

std::vector<SourceFile> diskette(FuzzedDataProvider& data, Packer& packer) {
  std::vector<SourceFile> files;
  std::set<std::string> names;
  const int count = data.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < count; ++i) {
    SourceFile source = source_file(data, packer);
    const std::string name = source.file.path.substr(source.in_subdirectory ? 4 : 0);
    if (creatable(name) && names.insert(upper(source.file.path)).second) {
      files.push_back(std::move(source));
    }
  }
  return files;
}

// Files already on a hard disk: an earlier installation, a file elsewhere.
std::vector<DiskFile> hard_disk(FuzzedDataProvider& data) {
  std::vector<DiskFile> files;
  std::set<std::string> names;
  const int count = data.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < count; ++i) {
    DiskFile file;
    const auto where = data.ConsumeIntegralInRange(0, 2);
    const std::string name = file_name(data);
    file.path = (where == 0 ? "" : where == 1 ? "QZ5\\" : "APPS\\") + name;
    file.bytes = data.ConsumeBytes<uint8_t>(data.ConsumeIntegralInRange<size_t>(0, 40));
    file.stamp = stamp_of(data);
    file.read_only = data.ConsumeBool();
    if (creatable(name) && names.insert(upper(file.path)).second) files.push_back(file);
  }
  return files;
}

const char* const KEY_TOKENS[] = {
    "<Enter>", "<Tab>",   "<Shift-Tab>", "<Esc>", "<Backspace>", "<Del>",  "<Home>", "<End>",
    "<Left>",  "<Right>", "<Ctrl-End>",  "<Ins>", "<Up>",        "<Down>", "A",      "B",
    "C",       "D",       "E",           "a",     "d",           ":",      "\\",     "Q",
    "Z",       "5",       "X",           ".",     " ",           "<F1>",   "..",     "<Ctrl-U>",
};

// The dialogue's keys: a few from the input, then Enter for every field,
// prompt and message that follows.
std::string key_script(FuzzedDataProvider& data) {
  std::string script;
  const int count = data.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < count; ++i) {
    script += KEY_TOKENS[data.ConsumeIntegralInRange<size_t>(0, std::size(KEY_TOKENS) - 1)];
  }
  for (int i = 0; i < 64; ++i) script += "<Enter>";
  return script;
}

const emu::Service SERVICES[] = {
    emu::Service::find_first,     emu::Service::find_next,     emu::Service::create,
    emu::Service::open,           emu::Service::close,         emu::Service::read,
    emu::Service::write,          emu::Service::seek,          emu::Service::get_attributes,
    emu::Service::set_attributes, emu::Service::set_file_time, emu::Service::make_dir,
    emu::Service::change_dir,     emu::Service::alloc,         emu::Service::free,
    emu::Service::resize,         emu::Service::chain,
};
const uint16_t DOS_ERRORS[] = {2, 3, 4, 5, 6, 8, 15, 19, 21, 29, 30, 31};

// How a run ended.
struct RunResult {
  using End = emu::InstallEnd::How;
  End end = End::returned;
  int status = 0;                     // install_run's result, or the exit status
  std::vector<std::string> messages;  // the message row each time the run waited for a key
  std::string output;                 // standard output
};

// The message row (row 22, columns 3 to 78) of a screen's UTF-8 rows,
// blanks trimmed: columns are characters, not bytes.
std::string message_row(const std::vector<std::string>& screen) {
  const std::string& text = screen.at(21);
  const std::vector<std::string_view> characters = emu::utf8_characters(text);
  std::string span;
  for (size_t column = 3; column <= 78 && column <= characters.size(); ++column) {
    span += characters[column - 1];
  }
  const size_t first = span.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return span.substr(first, span.find_last_not_of(' ') - first + 1);
}

// Keeps the message row each time the program starts to wait for a key.
class MessageRecorder : public emu::MachineObserver {
 public:
  MessageRecorder(emu::Machine& machine, RunResult& result) : machine_(machine), result_(result) {}
  void key_wait() override {
    result_.messages.push_back(message_row(machine_.video.screen_text()));
  }

 private:
  emu::Machine& machine_;
  RunResult& result_;
};

emu::MediumPath split_path(const std::string& dos_path) {
  emu::MediumPath parts;
  std::string part;
  for (const char c : dos_path + "\\") {
    if (c != '\\') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(upper(part));
      part.clear();
    }
  }
  return parts;
}

// Every entry of a medium, one line each with its path first: kind, size,
// time, attributes and a hash of the bytes.
void snapshot_of(emu::MemoryMedium& medium, const emu::MediumPath& dir, std::string& lines) {
  const std::vector<std::string> names = *medium.list(dir);
  for (const std::string& name : names) {
    const emu::EntryInfo info = medium.look_up(dir, name);
    std::string path;
    for (const std::string& part : dir) path += part + "/";
    path += name;
    lines += path + " mode " + std::to_string(static_cast<int>(info.kind)) + " size " +
             std::to_string(info.size) + " time " + std::to_string(info.modified) + " attributes " +
             std::to_string(info.attributes);
    emu::MediumPath inner = dir;
    inner.push_back(name);
    if (info.kind == emu::EntryKind::directory) {
      lines += "\n";
      snapshot_of(medium, inner, lines);
      continue;
    }
    std::string dos_path;
    for (const std::string& part : inner) dos_path += (dos_path.empty() ? "" : "\\") + part;
    const Bytes* bytes = medium.file_bytes(dos_path);
    lines += " hash " +
             std::to_string(std::hash<std::string_view>{}(
                 std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))) +
             "\n";
  }
}

std::string snapshot(emu::MemoryMedium& medium) {
  std::string lines;
  snapshot_of(medium, {}, lines);
  return lines;
}

// The emulated PC of a run: drive A: holds the two diskettes, B: two empty
// ones, C: and D: are hard disks; every medium is in memory.
class Pc {
 public:
  Pc(const std::vector<SourceFile>& first, const std::vector<SourceFile>& second,
     const std::vector<DiskFile>& c, const std::vector<DiskFile>& d, unsigned conventional_kb) {
    for (const char* name : {"A1", "A2", "B1", "B2", "C", "D"}) {
      media_[name] = std::make_shared<emu::MemoryMedium>(name);
    }
    place(*media_["A1"], first);
    place(*media_["A2"], second);
    for (const auto& [name, files] : {std::pair{"C", &c}, std::pair{"D", &d}}) {
      for (const DiskFile& file : *files) put(*media_[name], file, 0);
    }
    emu::MachineConfig config;
    config.media = {{'A', {media_["A1"], media_["A2"]}},
                    {'B', {media_["B1"], media_["B2"]}},
                    {'C', {media_["C"]}},
                    {'D', {media_["D"]}}};
    config.current_drive = 'C';
    config.conventional_kb = conventional_kb;
    session_ = std::make_unique<emu::InstallSession>(config);
    machine().program.set_echo(false);
  }

  emu::Machine& machine() { return session_->machine(); }
  emu::MemoryMedium& medium(char drive, size_t index = 0) {
    const std::string name = drive == 'A' || drive == 'B'
                                 ? std::string(1, drive) + std::to_string(index + 1)
                                 : std::string(1, drive);
    return *media_.at(name);
  }
  // Where a file of a medium is, as the fault plan names it.
  std::filesystem::path where(char drive, size_t index, const std::string& dos_path) {
    emu::MediumPath parts = split_path(dos_path);
    const std::string name = parts.back();
    parts.pop_back();
    return medium(drive, index).where(parts, name);
  }
  std::string diskettes() {
    return snapshot(*media_["A1"]) + snapshot(*media_["A2"]) + snapshot(*media_["B1"]) +
           snapshot(*media_["B2"]);
  }

  RunResult run(const std::vector<std::string>& args, const std::string& keys) {
    RunResult result;
    frontend::ScriptedKeys typist(frontend::parse_key_script(keys));
    MessageRecorder recorder(machine(), result);
    emu::SessionRun run;
    run.args = {"INSTALL"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.observers = {&recorder, &typist};
    run.chain = [](const emu::ChainRequest&) -> uint16_t { throw emu::ProgramChained{}; };
    const emu::InstallEnd end = session_->run(run);
    result.end = end.how;
    result.status = end.status;
    result.output = machine().program.output();
    return result;
  }

  // A file's bytes and stamp, by its directory's names and its own.
  struct Found {
    Bytes bytes;
    Stamp stamp;
  };
  std::optional<Found> find(char drive, const emu::MediumPath& dir, const std::string& name) {
    emu::MemoryMedium& disk = medium(drive);
    const emu::EntryInfo info = disk.look_up(dir, upper(name));
    if (info.kind != emu::EntryKind::file) return std::nullopt;
    std::string dos_path;
    for (const std::string& part : dir) dos_path += part + "\\";
    return Found{*disk.file_bytes(dos_path + upper(name)), emu::calendar_time(info.modified)};
  }
  // The names of the files in a directory.
  std::vector<std::string> list(char drive, const emu::MediumPath& dir) {
    emu::MemoryMedium& disk = medium(drive);
    std::vector<std::string> files;
    const std::vector<std::string>* names = disk.list(dir);
    if (names == nullptr) return files;
    const std::vector<std::string> all = *names;
    for (const std::string& name : all) {
      if (disk.look_up(dir, name).kind == emu::EntryKind::file) files.push_back(name);
    }
    return files;
  }

 private:
  static void put(emu::MemoryMedium& medium, const DiskFile& file, uint8_t attributes) {
    medium.put_file(file.path, file.bytes, qz5test::local_time(file.stamp),
                    static_cast<uint8_t>(attributes | (file.read_only ? DOS_ATTR_READ_ONLY : 0)));
  }
  static void place(emu::MemoryMedium& medium, const std::vector<SourceFile>& files) {
    for (const SourceFile& source : files) put(medium, source.file, source.attributes);
  }

  std::map<std::string, Media> media_;
  std::unique_ptr<emu::InstallSession> session_;
};

struct Faults {
  bool services = false;  // a DOS service fails now and then
  std::string text;       // what was planned, for QZ5_FUZZ_SHOW
};

// Draws the faults from the input and plans them on the machine.
Faults plan_faults(FuzzedDataProvider& data, Pc& pc, const std::vector<SourceFile>& first,
                   const std::vector<SourceFile>& second) {
  Faults faults;
  emu::FaultPlan& plan = pc.machine().faults;
  // The bytes a whole run writes, so that a drive may fill anywhere in them.
  uint64_t written = 0;
  for (const auto* files : {&first, &second}) {
    for (const SourceFile& source : *files) written += source.content.size() + 1;
  }
  const int count = data.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < count; ++i) {
    switch (data.ConsumeIntegralInRange(0, 2)) {
      case 0:  // the drive fills at a byte
      {
        const char drive = data.ConsumeBool() ? 'C' : 'D';
        const auto bytes = data.ConsumeIntegralInRange<uint64_t>(0, written);
        plan.limit_free_space(drive, bytes);
        faults.text += std::string(1, drive) + ": holds " + std::to_string(bytes) + " more bytes; ";
        break;
      }
      case 1: {  // a bad byte on a diskette
        const bool on_second = data.ConsumeBool();
        const auto& files = on_second ? second : first;
        if (files.empty()) break;
        const SourceFile& file = files[data.ConsumeIntegralInRange<size_t>(0, files.size() - 1)];
        const auto offset =
            data.ConsumeIntegralInRange<uint32_t>(0, static_cast<uint32_t>(file.file.bytes.size()));
        plan.fail_read_at(pc.where('A', on_second ? 1 : 0, file.file.path), offset);
        faults.text += file.file.path + " bad at " + std::to_string(offset) + "; ";
        break;
      }
      default: {
        const size_t service = data.ConsumeIntegralInRange<size_t>(0, std::size(SERVICES) - 1);
        const uint16_t error =
            DOS_ERRORS[data.ConsumeIntegralInRange<size_t>(0, std::size(DOS_ERRORS) - 1)];
        const unsigned after = data.ConsumeIntegralInRange(0u, 200u);
        plan.fail_next(SERVICES[service], error, after);
        faults.services = true;
        faults.text += "service " + std::to_string(service) + " fails with " +
                       std::to_string(error) + " after " + std::to_string(after) + "; ";
      } break;
    }
  }
  return faults;
}

// The snapshot's lines (one per entry, its path first) that lie outside
// the directory `inside` (relative to the snapshot's root): neither in it
// nor one of the directories that lead to it, which making it touches.
std::string outside(const std::string& snapshot, const std::filesystem::path& inside) {
  std::set<std::string> leading;
  for (std::filesystem::path up = inside; !up.empty(); up = up.parent_path()) {
    leading.insert(up.string());
  }
  std::istringstream in(snapshot);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    const std::string path = line.substr(0, line.find(" mode "));
    if (leading.count(path) != 0 || path.rfind(inside.string() + "/", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

// The destination as an absolute DOS path: a path without a root is taken
// from the drive's root, where the run started.
std::string absolute_destination(const char* destination) {
  std::string path = destination;
  if (path.size() < 2 || path[1] != ':') return "";
  if (path.size() == 2 || (path[2] != '\\' && path[2] != '/')) path.insert(2, "\\");
  return path;
}

// With QZ5_FUZZ_SHOW set, what an input made: for looking into a failure.
void show(const std::vector<SourceFile>& first, const std::vector<SourceFile>& second,
          const std::vector<std::string>& args, const std::string& keys, const RunResult& result,
          uint64_t calls) {
  for (const auto* files : {&first, &second}) {
    std::fprintf(stderr, "diskette:\n");
    for (const SourceFile& source : *files) {
      std::fprintf(stderr,
                   "  %s  %zu bytes (%02X %02X ...), attributes %02X%s, installed as \"%s\"\n",
                   source.file.path.c_str(), source.file.bytes.size(),
                   source.file.bytes.size() > 0 ? source.file.bytes[0] : 0,
                   source.file.bytes.size() > 1 ? source.file.bytes[1] : 0, source.attributes,
                   source.file.read_only ? " read-only" : "", installed_name(source).c_str());
    }
  }
  std::fprintf(stderr, "args: %s\nkeys: %.200s\nend %d status %d, %llu DOS calls\n",
               args.empty() ? "(none)" : args[0].c_str(), keys.c_str(),
               static_cast<int>(result.end), result.status, static_cast<unsigned long long>(calls));
  std::fprintf(stderr, "source \"%s\" destination \"%s\" cancelled %d\n", install_state.source,
               install_state.destination, install_state.cancelled);
  for (const std::string& message : result.messages) {
    std::fprintf(stderr, "  message: %s\n", message.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstate::load_state();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  fuzzstate::restore_load_state();

  const auto memory_choice = data.ConsumeIntegral<uint8_t>();
  // Now and then little memory: from just above the program (41 KB) up.
  const unsigned conventional_kb = memory_choice >= 0xF0 ? 42u + 8u * (memory_choice - 0xF0) : 640;
  std::vector<std::string> args;
  if (data.ConsumeBool()) args.push_back(data.ConsumeRandomLengthString(40));
  const std::string keys = key_script(data);
  std::vector<SourceFile> first, second;
  {
    Packer packer;
    first = diskette(data, packer);
    second = diskette(data, packer);
  }
  const std::vector<DiskFile> c = hard_disk(data);
  const std::vector<DiskFile> d = hard_disk(data);

  Pc pc(first, second, c, d, conventional_kb);
  const std::vector<SourceFile>* media[2] = {&first, &second};
  const Faults faults = plan_faults(data, pc, first, second);
  const std::string diskettes_before = pc.diskettes();
  const std::map<char, std::string> disks_before = {{'C', snapshot(pc.medium('C'))},
                                                    {'D', snapshot(pc.medium('D'))}};

  fuzzstate::restore_load_state();
  const uint64_t calls_before = pc.machine().faults.calls();
  const RunResult result = pc.run(args, keys);
  const uint64_t calls = pc.machine().faults.calls() - calls_before;

  if (std::getenv("QZ5_FUZZ_SHOW") != nullptr) {
    show(first, second, args, keys, result, calls);
    std::fprintf(stderr, "faults: %s\n", faults.text.c_str());
  }

  // No hang: the DOS calls stay within a bound of the input's size, and of
  // the buffer-fulls that the files' bytes make with the block the run got.
  uint64_t file_bytes = 0;
  for (const auto* files : {&first, &second}) {
    for (const SourceFile& source : *files) {
      file_bytes += source.file.bytes.size() + source.content.size();
    }
  }
  const uint64_t buffer = std::max<uint64_t>(install_state.block_half, 16);
  CHECK(calls <= CALLS_AT_LEAST + CALLS_PER_INPUT_BYTE * size + 8 * file_bytes / buffer);

  // The run ends by chaining or trying to, or with the memory error.
  using End = RunResult::End;
  CHECK(result.end != End::keys_ran_out);
  if (result.end == End::exited) {
    CHECK(result.status == 0 && result.output.find(MEMORY_ERROR) != std::string::npos);
  }
  if (result.end == End::returned) CHECK(result.status == -1);

  // Nothing outside the destination changes.
  CHECK(pc.diskettes() == diskettes_before);
  const std::string destination = absolute_destination(install_state.destination);
  const char drive = destination.empty() ? 0 : static_cast<char>(std::toupper(destination[0]));
  emu::ResolvedPath resolved;
  const bool resolves = drive != 0 && pc.machine().files.resolve(
                                          destination, emu::PathUse::directory, &resolved) == 0;
  // The destination's names from the drive's root.
  std::vector<std::string> parts = resolved.parts;
  if (!resolved.name.empty()) parts.push_back(resolved.name);
  for (const auto& [letter, before] : disks_before) {
    const std::string after = snapshot(pc.medium(letter));
    if (letter != drive || !resolves) {
      CHECK(after == before);
      continue;
    }
    std::filesystem::path inside;
    for (const std::string& part : parts) inside /= part;
    if (!inside.empty()) CHECK(outside(after, inside) == outside(before, inside));
  }
  if (!resolves || result.end == End::exited || install_state.cancelled != 0) return 0;

  // What the run named as not installed; the screen shows names in UTF-8.
  std::set<std::string> named;
  for (const std::string& message : result.messages) {
    const std::string lead = "Unable to Install ";
    if (message.rfind(lead, 0) == 0 && message.size() > lead.size() + 1 && message.back() == '!') {
      named.insert(ascii_upper(message.substr(lead.size(), message.size() - lead.size() - 1)));
    }
  }

  // The files the diskettes offer, by the name they are installed under.
  std::map<std::string, std::vector<const SourceFile*>> offered;
  if (std::toupper(static_cast<unsigned char>(install_state.source[0])) == 'A') {
    for (const auto* files : media) {
      for (const SourceFile& source : *files) {
        if (source.attributes != 0 || source.in_subdirectory) continue;
        const std::string name = installed_name(source);
        if (!name.empty()) offered[name].push_back(&source);
      }
    }
  }
  std::set<std::string> earlier;
  for (const DiskFile& file : drive == 'C' ? c : d) earlier.insert(upper(file.path));

  // The destination as a hard disk file's path is written ("QZ5\\").
  std::string relative;
  for (const std::string& part : parts) relative += part + "\\";
  for (const std::string& name : pc.list(drive, parts)) {
    // Nothing the diskettes did not offer. A packed file whose header
    // cannot be read is copied as it is, and named when that fails too.
    CHECK(offered.count(upper(name)) != 0 || earlier.count(relative + upper(name)) != 0 ||
          was_named(named, name));
  }
  if (std::getenv("QZ5_FUZZ_SHOW") != nullptr) {
    for (const std::string& name : pc.list(drive, parts)) {
      std::fprintf(stderr, "  in %s: %s\n", relative.c_str(), name.c_str());
    }
  }
  for (const auto& [name, sources] : offered) {
    if (sources.size() != 1 || was_named(named, name)) continue;
    const SourceFile& source = *sources.front();
    // A packed file whose header could not be read is copied, and named,
    // under its own name.
    if (was_named(named, source.file.path)) continue;
    // A file that looks packed but whose packing was not ours expands to
    // whatever its stream gives.
    if (!source.known_content) continue;
    if (looks_packed(source.file.bytes) && source.content == source.file.bytes) continue;
    // A service failure may keep the run from reaching a file without a
    // message (the scan of the diskette ends, say); what is there is whole.
    const auto found = pc.find(drive, parts, name);
    if (!found) {
      CHECK(faults.services);
      continue;
    }
    if (faults.services && found->bytes != source.content) {
      // An earlier installation's file the run never reached.
      CHECK(earlier.count(relative + name) != 0);
      continue;
    }
    CHECK(found->bytes == source.content);
    // A finished file has its date and time, unless a service failed or an
    // earlier file of the name was kept read-only. A stamp of 2080 to 2099
    // reads back as 1980 to 1999: the stamp's year is kept in two digits.
    if (!faults.services && earlier.count(relative + name) == 0 &&
        (source.stamp.year < 2080 || source.stamp.year > 2099)) {
      CHECK(found->stamp == source.stamp);
    }
  }
  if (!faults.services) {
    CHECK(channel_open_count == 0);
    CHECK(pc.machine().files.open_file_count() == 0);
  }
  return 0;
}
