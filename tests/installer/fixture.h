// A PC for installer tests: diskettes and hard disks in temporary
// directories, files placed with their dates and attributes through the
// emulated DOS, and a run of the installer driven by a key script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine.h"
#include "session/install_session.h"
#include "support/local_time.h"
#include "support/temp_dir.h"

namespace qz5test {

// A date and time as DOS keeps it (seconds in steps of two).
using Stamp = qz5test::CalendarTime;

using Bytes = std::vector<uint8_t>;

// A file as it stands on a medium: its DOS path from the medium's root (such
// as "README.TXT" or "QZ5\\SETUPQZ.COM"), content, date and read-only bit.
struct DiskFile {
  std::string path;
  Bytes bytes;
  Stamp stamp;
  bool read_only = false;
};

// The bytes of a packed file: header with the stored name and stamp, then
// the code stream that the system's own packer makes of content.
Bytes packed_file(const std::string& stored_name, const Stamp& stamp, const Bytes& content);
// The same with a raw 17-byte name field, for names the installer refuses.
Bytes packed_file_raw_name(const char (&name_field)[17], const Stamp& stamp, const Bytes& content);
Bytes text_bytes(const std::string& text);
// Bytes that do not repeat much, so that they pack poorly.
Bytes noise_bytes(size_t count, uint32_t seed);

// What the diskettes and drives hold before the run. Drive A: and B: each
// take two media; C: and D: are hard disks.
struct Layout {
  std::vector<DiskFile> a1, a2, b1, b2, c, d;
  unsigned conventional_kb = 640;
};

// How a run ended.
struct RunResult {
  using End = emu::InstallEnd::How;
  End end = End::returned;
  int status = 0;                                 // install_run's result, or the exit status
  std::vector<emu::ChainRequest> chain_attempts;  // every program the run tried to start
  // The screen, as text rows, each time the installer asked for a key.
  std::vector<std::vector<std::string>> screens;
  std::vector<std::vector<std::string>> screen_attrs;
  std::string output;  // standard output
  size_t beeps = 0;
  size_t keys_left = 0;  // keys of the script the run did not take
  // Every diskette medium as it stood before and after the run.
  std::string diskettes_before, diskettes_after;
};

// Columns from..to (1-based) of a screen row (1-based), blanks trimmed at
// both ends.
std::string screen_span(const std::vector<std::string>& screen, int row, int from, int to);
// The message row's text (row 22, columns 3 to 78).
std::string message_row(const std::vector<std::string>& screen);

class InstallerPc {
 public:
  explicit InstallerPc(const Layout& layout);
  ~InstallerPc();

  emu::Machine& machine() { return session_->machine(); }
  std::filesystem::path medium(char drive, size_t index = 0) const;

  // Runs the installer with the DOS arguments after the program's name.
  // With a chain handler, chains go to it (it returns DOS's error);
  // otherwise the first program found is recorded and the run ends.
  RunResult run(const std::vector<std::string>& args, const std::string& keys,
                std::function<uint16_t(const emu::ChainRequest&)> chain_handler = {});

  // A file as the emulated DOS shows it, found by its DOS path.
  struct Found {
    Bytes bytes;
    Stamp stamp;
    uint8_t attributes;
  };
  std::optional<Found> find(const std::string& dos_path);
  // Whether a file or directory of that DOS path exists.
  bool exists(const std::string& dos_path);
  // The names of the files (not directories) in a DOS directory.
  std::vector<std::string> list(const std::string& dos_directory);

 private:
  std::string diskette_snapshot() const;

  TempDir root_;
  std::map<char, std::vector<std::filesystem::path>> media_;
  std::unique_ptr<emu::InstallSession> session_;
};

// Everything of a host directory tree that a change could touch: names,
// contents, modification times, permissions and extended attributes.
std::string tree_snapshot(const std::filesystem::path& root);

}  // namespace qz5test
