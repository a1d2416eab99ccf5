// qz5-install: the QZ5 installer on an emulated PC, in the terminal or
// headless.
#include <exception>
#include <iostream>

#include "options.h"
#include "run.h"

int main(int argc, char** argv) {
  try {
    const std::optional<launcher::Options> options = launcher::parse_options(argc, argv);
    if (!options) return 0;
    return launcher::run_installer(*options, QZ5_DEMO_DIR);
  } catch (const launcher::OptionsError& error) {
    std::cerr << "qz5-install: " << error.what() << "\n";
    return launcher::kExitUsage;
  } catch (const std::exception& error) {
    std::cerr << "qz5-install: " << error.what() << "\n";
    return launcher::kExitFailure;
  }
}
