// The DOS build of the installer on this PC's processor: QZ5INST.COM and
// QZ5INSTX.EXE install what the hosted installer installs, with the same
// dates, and show the same screens, cell for cell, at every key wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bios/bios_keys.h"
#include "machine.h"
#include "session/dos_program.h"
#include "session/install_session.h"
#include "support/temp_dir.h"

#if defined(QZ5_NATIVE_PROGRAMS) && defined(QZ5_DEMO_DIR)
#include "scripted_keys.h"

namespace {

namespace fs = std::filesystem;

struct Installed {
  std::vector<std::vector<uint8_t>> screens;  // both text pages at each key wait
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  int status = 0;
  std::string failure;
};

class Screens : public emu::MachineObserver {
 public:
  Screens(emu::Machine& machine, std::vector<std::vector<uint8_t>>& screens)
      : machine_(machine), screens_(screens) {}
  void key_wait() override {
    const uint8_t* b000 = &machine_.memory.at(0xB000, 0);
    const uint8_t* b800 = &machine_.memory.at(0xB800, 0);
    std::vector<uint8_t> shot(b000, b000 + 4000);
    shot.insert(shot.end(), b800, b800 + 4000);
    screens_.push_back(std::move(shot));
  }

 private:
  emu::Machine& machine_;
  std::vector<std::vector<uint8_t>>& screens_;
};

// The installer of the demo, to C:\QZ5, on a fresh drive C; `program` is
// the DOS build to run, or empty for the hosted one.
Installed install(const std::string& program) {
  qz5test::TempDir temp;
  const fs::path c = temp.path() / "c";
  fs::create_directories(c);
  emu::MachineConfig config;
  const fs::path demo = QZ5_DEMO_DIR;
  config.drives['A'] = {demo / "disk1", demo / "disk2"};
  config.drives['C'] = {c};
  if (!program.empty()) fs::copy_file(fs::path(QZ5_NATIVE_PROGRAMS) / program, c / program);
  Installed run;
  {
    emu::InstallSession session(config);
    emu::Machine& machine = session.machine();
    machine.program.set_echo(false);
    frontend::ScriptedKeys keys({BIOS_KEY_ENTER, BIOS_KEY_ENTER, 0x2D78, 0x1579});
    Screens screens(machine, run.screens);
    emu::SessionRun what;
    what.observers = {&keys, &screens};
    const emu::DosProgram dos;
    what.args = {"C:\\" + (program.empty() ? std::string("INSTALL.COM") : program)};
    if (!program.empty()) what.program = &dos;
    run.status = session.run(what).status;
    run.failure = dos.failure();
  }
  if (!program.empty()) fs::remove(c / program);
  for (const auto& entry : fs::recursive_directory_iterator(c)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run.files[fs::relative(entry.path(), c).string()] = {bytes, entry.last_write_time()};
  }
  return run;
}

class NativeInstaller : public ::testing::TestWithParam<const char*> {};

TEST_P(NativeInstaller, InstallsAndShowsWhatTheHostedInstallerDoes) {
  const Installed hosted = install("");
  const Installed native = install(GetParam());
  EXPECT_EQ(native.failure, "");
  ASSERT_FALSE(hosted.files.empty());
  EXPECT_EQ(native.files, hosted.files);
  ASSERT_EQ(native.screens.size(), hosted.screens.size());
  for (size_t i = 0; i < hosted.screens.size(); ++i) {
    EXPECT_EQ(native.screens[i], hosted.screens[i]) << "the screen at key wait " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, NativeInstaller, ::testing::Values("QZ5INST.COM", "QZ5INSTX.EXE"),
                         [](const auto& build) {
                           return std::string(build.param).ends_with(".COM") ? "com" : "exe";
                         });

}  // namespace

#endif
