/*
 * Turns the options into what the emulated PC is built from: its drives, configuration,
 * environment and command line. demo_drives makes a drive map for the bundled demo, and
 * machine_config takes the map in the options both for the machine's drives and for the variables
 * that describe them. A demo or folder that can't be used ends in an OptionsError.
 */
#include "machine_setup.h"

#include <cstdlib>

#include "data_folder.h"

namespace launcher {

namespace {

// Media /x/disk1 and /x/disk2 on A give QZ5_DRIVE_A=/x/disk1:/x/disk2, in loading order.
std::string drive_variable(char letter, const std::vector<std::filesystem::path>& media) {
  std::string value;
  for (const std::filesystem::path& medium : media) {
    if (!value.empty()) value += ':';
    value += medium.string();
  }
  return std::string("QZ5_DRIVE_") + letter + "=" + value;
}

bool is_drive_variable(const std::string& entry) {
  return entry.rfind("QZ5_DRIVE_", 0) == 0;
}

// The demo's diskette N: its folder (the build tree), else its image (an
// installation ships the images only).
std::filesystem::path demo_diskette(const std::filesystem::path& demo, int number) {
  const std::string name = "disk" + std::to_string(number);
  // With an error code these tests answer false for a path that can't be looked at, instead of
  // throwing, so the message below is reached.
  std::error_code error;
  if (std::filesystem::is_directory(demo / name, error)) return demo / name;
  if (std::filesystem::is_regular_file(demo / (name + ".img"), error))
    return demo / (name + ".img");
  throw OptionsError("the demo is not built or not installed: " + demo.string() +
                     " holds neither " + name + " nor " + name + ".img");
}

// The demo's drive C:: the build tree's own scratch folder, else one in the
// user's state folder, made if need be. An installed demo folder is not
// written to.
std::filesystem::path demo_drive_c(const std::filesystem::path& demo) {
  std::error_code error;
  if (std::filesystem::is_directory(demo / "drive-c", error)) return demo / "drive-c";
  const std::optional<std::filesystem::path> state =
      state_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (!state) {
    throw OptionsError(
        "no folder for the demo's drive C: (neither XDG_STATE_HOME nor HOME is set); "
        "give one with --drive C=DIR");
  }
  const std::filesystem::path drive_c = *state / "drive-c";
  // The return value is false for a folder that exists already, so success is judged by the error
  // and by looking at the folder.
  std::filesystem::create_directories(drive_c, error);
  if (error || !std::filesystem::is_directory(drive_c)) {
    throw OptionsError("cannot make the demo's drive C: folder " + drive_c.string() + ": " +
                       (error ? error.message() : "not a folder"));
  }
  return drive_c;
}

}  // namespace

std::map<char, std::vector<std::filesystem::path>> demo_drives(const std::filesystem::path& demo) {
  // Found before drive C: is dealt with, so a missing demo throws before a folder is made in the
  // user's state.
  std::vector<std::filesystem::path> diskettes = {demo_diskette(demo, 1), demo_diskette(demo, 2)};
  return {{'A', std::move(diskettes)}, {'C', {demo_drive_c(demo)}}};
}

emu::MachineConfig machine_config(const Options& options,
                                  const std::vector<std::string>& host_environment) {
  emu::MachineConfig config;
  config.adapter = options.adapter;
  config.conventional_kb = options.memory_kb;
  config.drives = options.drives;
  // Without a C: the first entry is taken, so options.drives must not be empty here.
  config.current_drive = options.drives.count('C') != 0 ? 'C' : options.drives.begin()->first;
  // Drive variables inherited from the host are dropped: they could name drives this machine
  // lacks, or stand beside the ones added below.
  for (const std::string& entry : host_environment) {
    if (!is_drive_variable(entry)) config.environment.push_back(entry);
  }
  // Drives on image files get a variable too, holding the image's path.
  for (const auto& [letter, media] : options.drives) {
    config.environment.push_back(drive_variable(letter, media));
  }
  return config;
}

std::vector<std::string> dos_arguments(const Options& options) {
  // Without a destination the list holds the name alone, not an empty second argument.
  std::vector<std::string> arguments = {kInstallerDosName};
  if (options.destination) arguments.push_back(*options.destination);
  return arguments;
}

}  // namespace launcher
