#include "dos/install_entry.h"

#include "bios/bios_keyboard.h"
#include "dos/program.h"
#include "dosfile/mem_block.h"
#include "installer/install.h"

namespace emu {

InstallEnd run_install_entry(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  // The installer starts on a machine just started, as a program just
  // loaded: its own block not yet cut down.
  mem_own_block_cut = false;
  try {
    return {InstallEnd::How::returned, install_run(static_cast<int>(args.size()), argv.data())};
  } catch (const ProgramChained&) {
    return {InstallEnd::How::chained, 0};
  } catch (const ProgramExit& exit) {
    return {InstallEnd::How::exited, exit.status};
  } catch (const KeysExhausted&) {
    return {InstallEnd::How::keys_ran_out, 0};
  }
}

}  // namespace emu
