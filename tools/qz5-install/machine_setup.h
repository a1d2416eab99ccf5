// The emulated PC that qz5-install runs the installer on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "machine.h"
#include "options.h"

namespace launcher {

// The installer's name on the PC: argument 0 of its command line.
inline constexpr const char* kInstallerDosName = "A:\\INSTALL.EXE";

// The bundled demo in its folder (see data_folder.h): A: with diskettes #1
// and #2, each a folder or an image; C: the folder's own drive-c (the build
// tree) or the user's state folder's, made if need be. Throws OptionsError
// when the demo is missing or C: can't be made.
std::map<char, std::vector<std::filesystem::path>> demo_drives(const std::filesystem::path& demo);

// The machine for the options. Its environment is the host's, plus
// QZ5_DRIVE_<letter> for each drive: its host directory, or for a diskette
// drive its media's directories joined by ':'.
emu::MachineConfig machine_config(const Options& options,
                                  const std::vector<std::string>& host_environment);

// The installer's DOS command line: its name, then the destination if any.
std::vector<std::string> dos_arguments(const Options& options);

}  // namespace launcher
