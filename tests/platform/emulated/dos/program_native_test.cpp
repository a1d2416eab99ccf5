// The DOS build of the installer on this PC's processor: QZ5INST.COM and
// QZ5INSTX.EXE install what the hosted installer installs, with the same
// dates and read-only bits, and show the same screens, cell for cell, at
// every key wait: on the demo, a set of odd names and read-only files, and
// a 1.4 MB packed file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bios/bios_keys.h"
#include "machine.h"
#include "session/dos_program.h"
#include "session/install_session.h"
#include "support/temp_dir.h"

#if defined(QZ5_NATIVE_PROGRAMS) && defined(QZ5_DEMO_DIR) && defined(QZ5_PACK)
#include "scripted_keys.h"

namespace {

namespace fs = std::filesystem;

struct Installed {
  std::vector<std::vector<uint8_t>> screens;  // both text pages at each key wait
  // Each file's bytes, time and whether it can be written (read-only).
  std::map<std::string, std::tuple<std::string, fs::file_time_type, bool>> files;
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

// The installer of a set (its two diskettes in A:), to C:\QZ5, on a fresh
// drive C; `program` is the DOS build to run, or empty for the hosted one.
Installed install(const fs::path& set, const std::string& program) {
  qz5test::TempDir temp;
  const fs::path c = temp.path() / "c";
  fs::create_directories(c);
  emu::MachineConfig config;
  config.drives['A'] = {set / "disk1", set / "disk2"};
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
    const bool writable = (entry.status().permissions() & fs::perms::owner_write) != fs::perms::none;
    run.files[fs::relative(entry.path(), c).string()] = {bytes, entry.last_write_time(), writable};
  }
  return run;
}

// The sets beside the demo, made with qz5-pack once for the suite: odd
// names and read-only files, and one 1.4 MB file packed onto a 1.44 MB
// diskette. Each ends in the demo's setup program.
class NativeInstaller : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {
 protected:
  static void SetUpTestSuite() {
    sets_ = std::make_unique<qz5test::TempDir>();
    const fs::path src = sets_->path() / "src";
    fs::create_directories(src);
    qz5test::write_file(src / "a.txt", std::string("one\r\n"));
    std::string lines;
    for (int i = 0; i < 50; ++i) lines += "two two two two " + std::to_string(i) + "\r\n";
    qz5test::write_file(src / "b.txt", lines);
    std::string big;
    for (unsigned i = 0; big.size() < 1468006; ++i) {
      big += "record " + std::to_string(i * 7919 % 100003) + " field value screen drive\r\n";
    }
    qz5test::write_file(src / "big.txt", big);
    fs::copy_file(fs::path(QZ5_DEMO_DIR) / "source" / "product" / "SETUPQZ.COM", src / "SETUPQZ.COM");
    make_set("odd", {"format 360",
                     "1 plain  src/a.txt as=$$A~1.TX_ date=1989-06-15 time=14:30:46 read-only",
                     "1 packed src/b.txt as=!#%&.QZ stored=!#%&.() date=1995-08-24 time=11:15:31",
                     "1 plain  src/a.txt as={X}-Y@.1 date=2000-02-29 time=00:00:00 read-only",
                     "2 packed src/b.txt as=1.QZ stored=1 date=2079-12-31 time=23:59:58",
                     "2 plain  src/SETUPQZ.COM date=2010-02-03 time=12:00:00"});
    make_set("big", {"format 1440",
                     "1 packed src/big.txt as=BIG.QZ stored=BIG.TXT date=1999-12-31 time=23:59:58",
                     "2 plain  src/SETUPQZ.COM date=2010-02-03 time=12:00:00"});
  }
  static void TearDownTestSuite() { sets_.reset(); }

  static fs::path set(const std::string& name) {
    return name == "demo" ? fs::path(QZ5_DEMO_DIR) : sets_->path() / name;
  }

 private:
  static void make_set(const std::string& name, const std::vector<std::string>& manifest) {
    std::string text;
    for (const std::string& line : manifest) text += line + "\n";
    qz5test::write_file(sets_->path() / (name + ".manifest"), text);
    const std::string command = std::string(QZ5_PACK) + " diskettes '" +
                                (sets_->path() / (name + ".manifest")).string() + "' '" +
                                (sets_->path() / name).string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static std::unique_ptr<qz5test::TempDir> sets_;
};

std::unique_ptr<qz5test::TempDir> NativeInstaller::sets_;

TEST_P(NativeInstaller, InstallsAndShowsWhatTheHostedInstallerDoes) {
  const auto [set_name, program] = GetParam();
  const Installed hosted = install(set(set_name), "");
  const Installed native = install(set(set_name), program);
  EXPECT_EQ(native.failure, "");
  EXPECT_EQ(native.status, 0);  // the demo's setup program's status, passed on
  ASSERT_GE(hosted.files.size(), 2u);
  EXPECT_EQ(native.files, hosted.files);
  ASSERT_EQ(native.screens.size(), hosted.screens.size());
  for (size_t i = 0; i < hosted.screens.size(); ++i) {
    EXPECT_EQ(native.screens[i], hosted.screens[i]) << "the screen at key wait " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, NativeInstaller,
                         ::testing::Combine(::testing::Values("demo", "odd", "big"),
                                            ::testing::Values("QZ5INST.COM", "QZ5INSTX.EXE")),
                         [](const auto& run) {
                           return std::string(std::get<0>(run.param)) + "_" +
                                  (std::string(std::get<1>(run.param)).ends_with(".COM") ? "com"
                                                                                         : "exe");
                         });

}  // namespace

#endif
