#include "machine_setup.h"

#include "image_drives.h"

namespace launcher {

namespace {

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

}  // namespace

std::map<char, std::vector<std::filesystem::path>> demo_drives(const std::filesystem::path& demo) {
  std::map<char, std::vector<std::filesystem::path>> drives = {
      {'A', {demo / "disk1", demo / "disk2"}}, {'C', {demo / "drive-c"}}};
  for (const auto& [letter, media] : drives) {
    for (const std::filesystem::path& medium : media) {
      std::error_code error;
      if (!std::filesystem::is_directory(medium, error)) {
        throw OptionsError("the demo is not built (" + medium.string() +
                           " is missing); build the project first");
      }
    }
  }
  return drives;
}

emu::MachineConfig machine_config(const Options& options,
                                  const std::vector<std::string>& host_environment) {
  emu::MachineConfig config;
  config.adapter = options.adapter;
  config.conventional_kb = options.memory_kb;
  config.drives = options.drives;
  config.current_drive = options.drives.count('C') != 0 ? 'C' : options.drives.begin()->first;
  for (const std::string& entry : host_environment) {
    if (!is_drive_variable(entry)) config.environment.push_back(entry);
  }
  for (const auto& [letter, media] : options.drives) {
    config.environment.push_back(drive_variable(letter, media));
  }
  attach_hard_disk_images(config);
  return config;
}

std::vector<std::string> dos_arguments(const Options& options) {
  std::vector<std::string> arguments = {kInstallerDosName};
  if (options.destination) arguments.push_back(*options.destination);
  return arguments;
}

}  // namespace launcher
