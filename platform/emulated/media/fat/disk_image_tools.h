// Running the mtools commands that read and write FAT images, and the
// checker: through run_program, with the user's own mtools settings left
// out so that listings keep one form.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/run_program.h"

namespace emu::mtools {

using Result = ProgramResult;

// Runs the program (looked up in PATH) with the arguments after it; extra
// holds NAME=value entries added to the environment.
Result run(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {});

// The first line of a failed command's error output, or why it did not run.
inline std::string failure_text(const Result& result) { return emu::failure_text(result); }

// The image arguments "-i PATH", with the path made absolute so that it
// can never read as an option.
std::vector<std::string> image_arguments(const std::filesystem::path& image);

}  // namespace emu::mtools
