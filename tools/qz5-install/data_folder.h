// Where qz5-install finds the bundled demo and where the demo's scratch
// drive C: goes. The demo's place is found from the program's own, so an
// installation can be moved as a whole.
#pragma once

#include <filesystem>
#include <optional>

namespace launcher {

// The running program's own file, from /proc/self/exe; nothing if the
// system does not tell.
std::optional<std::filesystem::path> program_file();

// The demo's folder for the program at program_file: the installed one
// (<prefix>/share/qz5/demo beside <prefix>/bin), else the build tree's
// (build/demo beside build/tools/qz5-install). When neither is there, the
// installed one, so that the error names where it belongs.
std::filesystem::path demo_folder(const std::filesystem::path& program_file);

// The folder for the user's own state of qz5-install:
// $XDG_STATE_HOME/qz5, else ~/.local/state/qz5 ($HOME). Nothing when
// neither variable holds an absolute path.
std::optional<std::filesystem::path> state_folder(const char* xdg_state_home, const char* home);

}  // namespace launcher
