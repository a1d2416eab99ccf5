#include "data_folder.h"

namespace launcher {

std::optional<std::filesystem::path> program_file() {
  std::error_code error;
  std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return file;
}

std::filesystem::path demo_folder(const std::filesystem::path& program_file) {
  // Both relative to the program's folder, set by the build: no absolute
  // path of the build or of the installation is kept in the program.
  const std::filesystem::path bin = program_file.parent_path();
  const std::filesystem::path installed = (bin / QZ5_DEMO_FROM_BINDIR).lexically_normal();
  const std::filesystem::path built = (bin / QZ5_BUILD_DEMO_FROM_PROGRAM).lexically_normal();
  std::error_code error;
  if (!std::filesystem::is_directory(installed, error) &&
      std::filesystem::is_directory(built, error)) {
    return built;
  }
  return installed;
}

std::optional<std::filesystem::path> state_folder(const char* xdg_state_home, const char* home) {
  // Relative values are to be ignored, as for every XDG base directory.
  if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
    return std::filesystem::path(xdg_state_home) / "qz5";
  }
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".local/state/qz5";
  return std::nullopt;
}

}  // namespace launcher
