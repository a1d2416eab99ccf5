/*
 * Builds an emulated PC whose drives are host directories, runs the installer on it with scripted
 * keys, and gathers what the run showed and left behind. The constructor fills the directories
 * through a separate machine and only then opens the session that the tests use. A run passes its
 * keys through a recorder that keeps the screen at each request, and takes a snapshot of the
 * diskettes before and after. Afterwards the lookups search the emulated drives by DOS path. The
 * packing helpers make input files with the system's own packer, so they can be prepared before a
 * PC exists.
 */
#include "fixture.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "bios/cp437.h"
#include "codec/lzw.h"
#include "dosfile/channel.h"
#include "key_script.h"
#include "scripted_keys.h"

namespace qz5test {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t SCRATCH_SEGMENT = 0x3000;
// 32 KB fits a 16-bit count and stays inside one segment from offset 0. The packer's input buffer
// at 0x2000 ends at linear 0x28000, below the output buffer that starts at 0x30000.
constexpr uint16_t SCRATCH_CHUNK = 0x8000;

// Holds for 1900 to 2099: 1994 gives 94, and 2010 gives 110, then 10.
uint8_t two_digit_year(int year) {
  int value = year - 1900;
  if (value >= 100) value -= 100;
  return static_cast<uint8_t>(value);
}

// Seconds are stored in steps of two, so an odd second comes back one lower. Stamps that a test
// compares need even seconds. 6:07:08 becomes 12288 + 224 + 4 = 12516.
uint16_t dos_time(const Stamp& s) {
  return static_cast<uint16_t>(s.hour << 11 | s.minute << 5 | s.second / 2);
}
// The year counts from 1980 in seven bits, so earlier years do not fit. 1994-04-05 becomes 14 *
// 512 + 4 * 32 + 5 = 7301.
uint16_t dos_date(const Stamp& s) {
  return static_cast<uint16_t>((s.year - 1980) << 9 | s.month << 5 | s.day);
}
Stamp stamp_of(uint16_t time, uint16_t date) {
  return {1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F,
          time >> 11,         (time >> 5) & 0x3F, (time & 0x1F) * 2};
}

// Turns a failed preparation step into an exception, so no test goes on with half-made media.
void check(uint16_t status, const std::string& what) {
  if (status != 0) throw std::runtime_error(what + ": DOS error " + std::to_string(status));
}

// Lays out the 25 bytes in front of the packed data: two mark bytes, 17 name bytes at 2 to 18,
// then six stamp bytes. All 17 name bytes are copied, whatever follows a zero, so the caller must
// supply that many.
Bytes header_bytes(const char* name_field, const Stamp& stamp) {
  Bytes header(25);
  header[0] = 0x34;
  header[1] = 0x12;
  std::memcpy(&header[2], name_field, 17);
  header[19] = static_cast<uint8_t>(stamp.hour);
  header[20] = static_cast<uint8_t>(stamp.minute);
  header[21] = static_cast<uint8_t>(stamp.second);
  header[22] = static_cast<uint8_t>(stamp.month);
  header[23] = static_cast<uint8_t>(stamp.day);
  header[24] = two_digit_year(stamp.year);
  return header;
}

// Packs content with the system's own packer on a machine of its own.
Bytes pack_behind(const Bytes& header, const Bytes& content) {
  TempDir scratch;
  write_file(scratch / "IN.BIN", content);
  emu::MachineConfig config;
  config.drives['P'] = {scratch.path()};
  config.current_drive = 'P';
  emu::Machine machine(config);
  machine.program.set_echo(false);
  FileChannel* input = nullptr;
  FileChannel* output = nullptr;
  check(channel_open('I', "P:\\IN.BIN", &input, 0x2000, 0, SCRATCH_CHUNK), "packer input");
  check(channel_open('O', "P:\\OUT.BIN", &output, SCRATCH_SEGMENT, 0, SCRATCH_CHUNK),
        "packer output");
  // The header goes through the same channel as the packer's output, so the packed data follow it
  // directly.
  for (uint8_t byte : header) channel_put(output, byte);
  lzw_pack(input, output);
  check(channel_close(output), "packer close");
  channel_close(input);
  return read_file(scratch / "OUT.BIN");
}

// Writes the files of every medium through an emulated DOS of their own, so
// that dates and attributes are kept the way the DOS under test reads them.
void place_files(const std::vector<std::pair<fs::path, const std::vector<DiskFile>*>>& media) {
  emu::MachineConfig config;
  char letter = 'P';
  for (const auto& [root, files] : media) config.drives[letter++] = {root};
  config.current_drive = 'P';
  emu::Machine machine(config);
  // The second pass starts at P again and takes the media in the same order, so each letter meets
  // the root it was configured with.
  letter = 'P';
  for (const auto& [root, files] : media) {
    const std::string drive = std::string(1, letter++) + ":\\";
    for (const DiskFile& file : *files) {
      // Makes each parent directory, outermost first: QZ5\SETUPQZ.EXE needs P:\QZ5. The status is
      // not checked because a second file in the same directory finds it already there; a
      // directory that is really absent shows up in the checked create.
      for (size_t at = file.path.find('\\'); at != std::string::npos;
           at = file.path.find('\\', at + 1)) {
        machine.files.make_dir((drive + file.path.substr(0, at)).c_str());
      }
      const std::string path = drive + file.path;
      uint16_t handle = 0;
      check(machine.files.create(path.c_str(), 0, &handle), "create " + path);
      // An empty file skips the loop and exists through its creation alone. 40000 bytes go in
      // pieces of 32768 and 7232.
      for (size_t done = 0; done < file.bytes.size();) {
        const auto piece =
            static_cast<uint16_t>(std::min<size_t>(SCRATCH_CHUNK, file.bytes.size() - done));
        std::memcpy(&machine.memory.at(SCRATCH_SEGMENT, 0), file.bytes.data() + done, piece);
        uint16_t moved = 0;
        check(machine.files.write(handle, SCRATCH_SEGMENT, 0, piece, &moved), "write " + path);
        done += piece;
      }
      // Must follow the last write, which would otherwise give the file a new time, and needs the
      // handle still open.
      check(machine.files.set_file_time(handle, dos_time(file.stamp), dos_date(file.stamp)),
            "stamp " + path);
      check(machine.files.close(handle), "close " + path);
      // Comes last, since a read-only file could not be opened for writing.
      if (file.read_only) {
        check(machine.files.set_attributes(path.c_str(), DOS_ATTR_READ_ONLY), "attrib " + path);
      }
    }
  }
}

// Keeps the screen as it stood each time the installer asked for a key (once
// per key), and lets the key script's own observer hand the keys in.
class ScreenRecorder : public emu::MachineObserver {
 public:
  ScreenRecorder(emu::Machine& machine, std::vector<uint16_t> keys, RunResult& result)
      : machine_(machine), total_(keys.size()), keys_(std::move(keys)), result_(result) {}

  size_t keys_left() const { return keys_.remaining(); }

  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override {
    // The number of keys already handed in. The keyboard may ask repeatedly before the next key
    // goes in; only the first request at each count records a screen, so screens[3] is what stood
    // when the fourth key was due.
    const size_t next = total_ - keys_.remaining();
    if (recorded_for_ != next) {
      recorded_for_ = next;
      result_.screens.push_back(machine_.video.screen_text());
      result_.screen_attrs.push_back(machine_.video.screen_attrs());
    }
    return keys_.supply_keys(keyboard, wait);
  }

 private:
  emu::Machine& machine_;
  // Must stay declared before keys_: members are initialized in this order, and the count has to
  // be taken before the vector is moved away.
  size_t total_;
  frontend::ScriptedKeys keys_;
  RunResult& result_;
  // No key count equals this value, so the request for the very first key is recorded too.
  size_t recorded_for_ = SIZE_MAX;
};

std::string hex_of(uint64_t value) {
  std::ostringstream out;
  out << std::hex << value;
  return out.str();
}

}  // namespace

// Copies at most 16 characters, so the 17-byte field always ends in a zero; longer names are cut.
Bytes packed_file(const std::string& stored_name, const Stamp& stamp, const Bytes& content) {
  char field[17] = {};
  std::memcpy(field, stored_name.data(), std::min<size_t>(stored_name.size(), 16));
  return pack_behind(header_bytes(field, stamp), content);
}

// Takes the field exactly as given, so a test can store a name with no closing zero or with bytes
// behind it.
Bytes packed_file_raw_name(const char (&name_field)[17], const Stamp& stamp, const Bytes& content) {
  return pack_behind(header_bytes(name_field, stamp), content);
}

Bytes text_bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The same count and seed always give the same bytes, so a test can build the expected content
// again instead of keeping it. Bits 16 to 23 are used because the low bits of such a generator
// repeat quickly.
Bytes noise_bytes(size_t count, uint32_t seed) {
  Bytes bytes(count);
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245U + 12345U;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// Row and columns count from 1 and both ends are included. A row outside the screen throws,
// columns past its end are left out, and blanks are trimmed at both ends, so a blank span gives an
// empty string.
std::string screen_span(const std::vector<std::string>& screen, int row, int from, int to) {
  // Rows are UTF-8; the frame characters take several bytes, so count
  // characters, not bytes.
  const std::vector<std::string_view> characters =
      emu::utf8_characters(screen.at(static_cast<size_t>(row - 1)));
  std::string span;
  for (int column = from; column <= to && column <= static_cast<int>(characters.size()); ++column) {
    span += characters[static_cast<size_t>(column - 1)];
  }
  const size_t first = span.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return span.substr(first, span.find_last_not_of(' ') - first + 1);
}

std::string message_row(const std::vector<std::string>& screen) {
  return screen_span(screen, 22, 3, 78);
}

InstallerPc::InstallerPc(const Layout& layout) {
  const std::vector<std::pair<char, std::vector<const std::vector<DiskFile>*>>> drives = {
      {'A', {&layout.a1, &layout.a2}},
      {'B', {&layout.b1, &layout.b2}},
      {'C', {&layout.c}},
      {'D', {&layout.d}},
  };
  std::vector<std::pair<fs::path, const std::vector<DiskFile>*>> media;
  for (const auto& [letter, files] : drives) {
    for (size_t i = 0; i < files.size(); ++i) {
      const fs::path dir = root_ / (std::string(1, letter) + std::to_string(i + 1));
      fs::create_directory(dir);
      // The order of the lists sets the index: medium('A', 0) is the first diskette of drive A,
      // kept in directory A1.
      media_[letter].push_back(dir);
      media.emplace_back(dir, files[i]);
    }
  }
  place_files(media);

  emu::MachineConfig config;
  config.drives = media_;
  config.current_drive = 'C';
  config.conventional_kb = layout.conventional_kb;
  session_ = std::make_unique<emu::InstallSession>(config);
  machine().program.set_echo(false);
}

InstallerPc::~InstallerPc() = default;

fs::path InstallerPc::medium(char drive, size_t index) const {
  return media_.at(drive).at(index);
}

// Covers only the diskette drives, since an installation is expected to change C: or D:.
std::string InstallerPc::diskette_snapshot() const {
  std::string snapshot;
  for (char drive : {'A', 'B'}) {
    for (const fs::path& medium : media_.at(drive)) snapshot += tree_snapshot(medium);
  }
  return snapshot;
}

RunResult InstallerPc::run(const std::vector<std::string>& args, const std::string& keys,
                           std::function<uint16_t(const emu::ChainRequest&)> chain_handler) {
  RunResult result;
  ScreenRecorder source(machine(), frontend::parse_key_script(keys), result);
  emu::SessionRun run;
  run.args = {"INSTALL"};
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.observers = {&source};
  // Each attempt is recorded before its outcome is decided, so refused ones are kept too. A
  // handler returns the DOS error the installer sees, such as 11; without a handler the exception
  // ends the run as chained.
  run.chain = [&](const emu::ChainRequest& request) -> uint16_t {
    result.chain_attempts.push_back(request);
    if (chain_handler) return chain_handler(request);
    throw emu::ProgramChained{};
  };
  result.diskettes_before = diskette_snapshot();
  const emu::InstallEnd end = session_->run(run);
  result.end = end.how;
  result.status = end.status;
  // Counts keys never handed in as well as those handed in but not read by the installer.
  result.keys_left = source.keys_left() + machine().keyboard.pending();
  result.diskettes_after = diskette_snapshot();
  result.output = machine().program.output();
  result.beeps = machine().ports.tones().size();
  return result;
}

// Directories are not matched here, unlike in exists(). The search area is local, so every lookup
// sets its own before searching. The content is read from the host file, without opening a DOS
// handle.
std::optional<InstallerPc::Found> InstallerPc::find(const std::string& dos_path) {
  uint8_t area[43] = {};
  machine().files.set_dta(area);
  if (machine().files.find_first(dos_path.c_str(), DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM) != 0) {
    return std::nullopt;
  }
  emu::ResolvedPath resolved;
  check(machine().files.resolve(dos_path, emu::PathUse::file, &resolved), "resolve " + dos_path);
  Found found;
  found.bytes = read_file(resolved.host);
  found.attributes = area[21];
  // Time and date lie in the search area with the low byte first.
  found.stamp = stamp_of(static_cast<uint16_t>(area[22] | area[23] << 8),
                         static_cast<uint16_t>(area[24] | area[25] << 8));
  return found;
}

bool InstallerPc::exists(const std::string& dos_path) {
  uint8_t area[43] = {};
  machine().files.set_dta(area);
  return machine().files.find_first(dos_path.c_str(),
                                    DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY) == 0;
}

std::vector<std::string> InstallerPc::list(const std::string& dos_directory) {
  uint8_t area[43] = {};
  machine().files.set_dta(area);
  std::vector<std::string> names;
  const std::string pattern = dos_directory + "\\*.*";
  // 0x06 includes hidden and system files but no directories. Each find_next puts the next name
  // into the same area.
  for (uint16_t status = machine().files.find_first(pattern.c_str(), 0x06); status == 0;
       status = machine().files.find_next()) {
    names.emplace_back(reinterpret_cast<const char*>(area + 30));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Gives one line per entry with mode, modification time, extended attributes and, for regular
// files, size and hash. Access times are left out, so reading a diskette does not count as a
// change. The hashes can be compared only within one run of the test program.
std::string tree_snapshot(const fs::path& root) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    std::string line = fs::relative(entry.path(), root).string() + " mode " + hex_of(info.st_mode) +
                       " mtime " + std::to_string(info.st_mtim.tv_sec) + "." +
                       std::to_string(info.st_mtim.tv_nsec);
    char names[1024] = {};
    const ssize_t length = llistxattr(entry.path().c_str(), names, sizeof names);
    // The names stand one after another, each closed by a zero. A failed call returns -1, and the
    // loop then does not run.
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
      char value[256] = {};
      const ssize_t size = lgetxattr(entry.path().c_str(), names + at, value, sizeof value);
      line +=
          std::string(" ") + (names + at) + "=" + std::string(value, std::max<ssize_t>(size, 0));
    }
    if (entry.is_regular_file()) {
      const Bytes bytes = read_file(entry.path());
      line += " size " + std::to_string(bytes.size()) + " hash " +
              hex_of(std::hash<std::string_view>{}(
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    lines.push_back(line);
  }
  // Directory iteration has no fixed order, so without sorting two snapshots of an unchanged tree
  // could differ.
  std::sort(lines.begin(), lines.end());
  std::string snapshot;
  for (const std::string& line : lines) snapshot += line + "\n";
  return snapshot;
}

}  // namespace qz5test
