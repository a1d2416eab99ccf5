// Diskette images for tests, made with mtools, and runs of the installer on
// a PC whose drive A: holds them.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine.h"
#include "support/local_time.h"
#include "support/temp_dir.h"

namespace qz5test {

using Bytes = std::vector<uint8_t>;

// A local date and time, as the tests write and expect them.
using When = CalendarTime;
When when_of(std::time_t time);
When file_time(const std::filesystem::path& path);
void set_file_time(const std::filesystem::path& path, const When& when);

// A file to put on an image: its path there ("SUB/Long name.txt"), bytes,
// date, and the mattrib flags to give it ("+h", "+r +s", "").
struct ImageFile {
  std::string path;
  Bytes bytes;
  When when;
  std::string flags;
};

// Formats an image of kb KB with the files (their folders made first).
void make_image(const std::filesystem::path& image, unsigned kb,
                const std::vector<ImageFile>& files);

// Sets TMPDIR to a folder of the test's own, so that whatever a run leaves
// in the temporary folder (a write-back's staging folder, a checker's copy)
// can be counted; the test's own temporary folders there are not. Puts
// TMPDIR back after.
class PrivateTemp {
 public:
  PrivateTemp();
  ~PrivateTemp();
  PrivateTemp(const PrivateTemp&) = delete;
  PrivateTemp& operator=(const PrivateTemp&) = delete;
  size_t left_behind() const;
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

// Runs qz5-pack or qz5-install with the arguments.
struct ToolRun {
  int status;
  std::string out, err;
};
ToolRun run_pack(const std::vector<std::string>& args);
ToolRun run_install(const std::vector<std::string>& args);

// An installation on the emulated PC: A: with the media in order, C: the
// destination drive, the keys typed one at a time whenever the installer
// waits.
struct InstallResult {
  bool chained = false;
  int exit_status = -1;  // when the installer ended itself
  std::string output;    // what it wrote to standard output
  std::vector<emu::ChainRequest> chains;
};
InstallResult install(const std::vector<std::filesystem::path>& a_media,
                      const std::filesystem::path& c_drive, const std::string& keys);

}  // namespace qz5test
