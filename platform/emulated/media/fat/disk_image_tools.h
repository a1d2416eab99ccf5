// Running the mtools commands that read and write diskette images: always
// with an argument vector, never through a shell.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace emu::mtools {

struct Result {
  int status = -1;  // the exit status; -1 when the program could not be run
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the program (looked up in PATH) with the arguments after it. The
// user's own mtools settings are left out, so that listings keep one form;
// extra holds NAME=value entries added to the environment.
Result run(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {});

// The first line of a failed command's error output, or why it did not run.
std::string failure_text(const Result& result);

// The image arguments "-i PATH", with the path made absolute so that it
// can never read as an option.
std::vector<std::string> image_arguments(const std::filesystem::path& image);

}  // namespace emu::mtools
