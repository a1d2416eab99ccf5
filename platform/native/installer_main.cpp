// The installer as a DOS program.
#include "installer/install.h"
#include "start.h"

int native_main(int argc, const char* const* argv) {
  install_run(argc, argv);
  return 255;  // the setup program could not be started
}
