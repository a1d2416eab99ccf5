// qz5-install: the QZ5 installer on an emulated PC, in the terminal or
// headless.
#include <csignal>
#include <exception>
#include <iostream>

#include "data_folder.h"
#include "options.h"
#include "run.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with EFBIG, which is said, rather
  // than the signal ending the run with no word and the terminal raw.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    std::optional<launcher::Options> options;
    try {
      options = launcher::parse_options(argc, argv);
    } catch (const launcher::OptionsError& error) {
      std::cerr << "qz5-install: " << error.what() << " (see qz5-install --help)\n";
      return launcher::kExitUsage;
    }
    if (!options) return 0;
    const std::optional<std::filesystem::path> program = launcher::program_file();
    return launcher::run_installer(*options, launcher::demo_folder(program.value_or(argv[0])));
  } catch (const launcher::OptionsError& error) {
    std::cerr << "qz5-install: " << error.what() << "\n";
    return launcher::kExitUsage;
  } catch (const std::exception& error) {
    std::cerr << "qz5-install: " << error.what() << "\n";
    return launcher::kExitFailure;
  }
}
