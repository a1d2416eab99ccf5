/*
 * Builds the environment and the image arguments for mtools commands, and passes the command to
 * run_program.
 */
#include "media/fat/disk_image_tools.h"

namespace emu::mtools {

Result run(const std::vector<std::string>& argv, const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (std::string& entry : process_environment()) {
    // An inherited MTOOLSRC is dropped, since two entries of one name would leave unclear which
    // counts.
    if (entry.rfind("MTOOLSRC=", 0) != 0) environment.push_back(std::move(entry));
  }
  environment.emplace_back("MTOOLSRC=/dev/null");
  environment.insert(environment.end(), extra.begin(), extra.end());
  return run_program(argv, environment);
}

std::vector<std::string> image_arguments(const std::filesystem::path& image) {
  return {"-i", std::filesystem::absolute(image).string()};
}

}  // namespace emu::mtools
