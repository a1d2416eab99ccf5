#include "closing_message.h"

#include <cctype>

#include "installer/install_state.h"

namespace launcher {

namespace {

// The drive a DOS path names, in capitals, or 0.
char drive_of(const char* dos_path) {
  if (dos_path[0] == 0 || dos_path[1] != ':') return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(dos_path[0])));
}

bool has_drive(const emu::Machine& machine, char letter) {
  return machine.config().drives.count(letter) != 0 || machine.config().media.count(letter) != 0;
}

// How many files the run installed, and where: the destination, and the
// host path it resolves to.
std::string installed_text(emu::Machine& machine, size_t files) {
  if (files == 0) return "installed no files";
  std::string text = "installed " + std::to_string(files) + (files == 1 ? " file" : " files") +
                     " into " + install_state.destination;
  emu::ResolvedPath resolved;
  if (machine.files.resolve(install_state.destination, emu::PathUse::directory, &resolved) == 0) {
    text += " (" + resolved.host.string() + ")";
  }
  return text;
}

// Why the destination could hold no setup program: its drive is not set
// up, or it holds none.
std::string no_setup_reason(const emu::Machine& machine) {
  const char drive = drive_of(install_state.destination);
  if (drive != 0 && !has_drive(machine, drive)) {
    return std::string("the destination ") + install_state.destination + " is on drive " + drive +
           ":, which is not set up (give it a folder or an image with --drive " + drive + "=DIR)";
  }
  return "the destination holds neither SETUPQZ.COM nor SETUPQZ.EXE";
}

}  // namespace

std::string no_setup_message(emu::Machine& machine, const std::string& chain_failure,
                             const MessageRowWatch& row) {
  std::string text = installed_text(machine, row.files_installed()) + "; ";
  if (!chain_failure.empty()) return text + chain_failure;
  text += "no setup program: " + no_setup_reason(machine);
  if (!row.last().empty()) text += " (the installer's last message was \"" + row.last() + "\")";
  return text;
}

}  // namespace launcher
