// The command line of qz5-install: how the emulated PC is set up and where
// its keys come from.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine.h"

namespace launcher {

struct Options {
  // Drive letter (capital) to its media, in order. Empty: the bundled demo.
  std::map<char, std::vector<std::filesystem::path>> drives;
  emu::Adapter adapter = emu::Adapter::ega;
  unsigned memory_kb = 640;
  std::optional<std::string> key_script;  // a headless run
  std::optional<std::filesystem::path> screen_file;
  std::optional<std::string> destination;  // the installer's one argument
  std::optional<std::filesystem::path> trace_file;  // a line per DOS and BIOS call
  // --program: the DOS program (a DOS path on a drive, or a host path) and
  // its arguments, run in place of the installer. Empty: the installer.
  std::vector<std::string> program;
};

// A command line that cannot be run; the message is one line.
class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the arguments. Returns nothing when --help or --version was asked
// for (the text is then written to standard output). Throws OptionsError.
std::optional<Options> parse_options(int argc, const char* const* argv);

}  // namespace launcher
