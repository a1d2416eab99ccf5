#include "dosfile/mem_block.h"
#include "installer/install.h"
#include "session/runnable.h"

namespace emu {

int BuiltInInstaller::run(Machine& /*machine*/, const std::vector<std::string>& args) const {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  // The installer starts as a program just loaded: its own block not yet
  // cut down, whatever a run before left.
  mem_own_block_cut = false;
  return install_run(static_cast<int>(args.size()), argv.data());
}

}  // namespace emu
