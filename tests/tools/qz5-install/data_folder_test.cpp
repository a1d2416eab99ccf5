// Where qz5-install finds the demo and puts the demo's drive C:.
#include "data_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "machine_setup.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// An environment variable set for one test, restored afterwards.
class ScopedVariable {
 public:
  // Keeps the name pointer without copying it, so the string must outlive this object; the tests
  // here pass literals.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer getenv returns may no longer
    // hold it afterwards.
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was unset before is removed again, not left set to an empty string.
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps after a later change to it.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolder, TheInstalledDemoLiesBesideTheProgramsFolder) {
  qz5test::TempDir prefix;
  fs::create_directories(prefix / "bin");
  // The program file itself is never created, so the demo must be found from the path alone.
  const fs::path program = prefix / "bin" / "qz5-install";
  // Nothing there: the installed place is named, for the error.
  EXPECT_EQ(launcher::demo_folder(program), prefix / "share/qz5/demo");
  fs::create_directories(prefix / "share/qz5/demo");
  EXPECT_EQ(launcher::demo_folder(program), prefix / "share/qz5/demo");
}

TEST(DataFolder, TheBuildTreesDemoIsFoundFromTheBuiltProgram) {
  qz5test::TempDir build;
  // With no share/qz5/demo in this tree, the demo two levels above the program's folder is the one
  // expected.
  fs::create_directories(build / "tools/qz5-install");
  fs::create_directories(build / "demo");
  EXPECT_EQ(launcher::demo_folder(build / "tools/qz5-install/qz5-install"), build / "demo");
}

TEST(DataFolder, ProgramFileIsThisProcesssOwn) {
  const std::optional<fs::path> file = launcher::program_file();
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->is_absolute());
  // Compares the files themselves, not their spelling, so a path that differs only by links still
  // passes.
  EXPECT_TRUE(fs::equivalent(*file, "/proc/self/exe"));
}

TEST(DataFolder, StateFolderFollowsXdgThenHome) {
  EXPECT_EQ(launcher::state_folder("/x/state", "/home/me"), fs::path("/x/state/qz5"));
  EXPECT_EQ(launcher::state_folder(nullptr, "/home/me"), fs::path("/home/me/.local/state/qz5"));
  // An empty value counts as unset and falls back to the home folder.
  EXPECT_EQ(launcher::state_folder("", "/home/me"), fs::path("/home/me/.local/state/qz5"));
  // A relative XDG_STATE_HOME is not to be used.
  EXPECT_EQ(launcher::state_folder("state", "/home/me"), fs::path("/home/me/.local/state/qz5"));
  EXPECT_FALSE(launcher::state_folder(nullptr, nullptr));
  // Both values are relative, so no fallback remains and the result is empty.
  EXPECT_FALSE(launcher::state_folder("state", "home"));
}

// An installed demo: images only, and no drive-c of its own.
class InstalledDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(demo());
    // Each image is 512 zero bytes without a file system; demo_drives has to accept both by name.
    for (const char* name : {"disk1.img", "disk2.img"})
      qz5test::write_file(demo() / name, std::string(512, 0));
  }
  fs::path demo() const { return dir / "share/qz5/demo"; }
  qz5test::TempDir dir;
};

TEST_F(InstalledDemo, DrivesAreTheImagesAndAStateFolder) {
  // The state folder does not exist yet; demo_drives must make it, parents included.
  const ScopedVariable state("XDG_STATE_HOME", (dir / "state").string());
  const auto drives = launcher::demo_drives(demo());
  EXPECT_EQ(drives.at('A'), (std::vector<fs::path>{demo() / "disk1.img", demo() / "disk2.img"}));
  EXPECT_EQ(drives.at('C'), std::vector<fs::path>{dir / "state/qz5/drive-c"});
  EXPECT_TRUE(fs::is_directory(dir / "state/qz5/drive-c"));
  EXPECT_EQ(std::distance(fs::directory_iterator(demo()), fs::directory_iterator()), 2)
      << "nothing is written into the demo's folder";
}

TEST_F(InstalledDemo, HomeServesWithoutXdgStateHome) {
  // ScopedVariable can only set a value, so an empty one stands in for a missing XDG_STATE_HOME.
  const ScopedVariable state("XDG_STATE_HOME", "");
  const ScopedVariable home("HOME", (dir / "home").string());
  EXPECT_EQ(launcher::demo_drives(demo()).at('C'),
            std::vector<fs::path>{dir / "home/.local/state/qz5/drive-c"});
}

TEST_F(InstalledDemo, AFolderThatCantBeMadeIsNamedWithTheReason) {
  // A regular file in the place of a parent folder makes creation fail with ENOTDIR even for root,
  // which a permission test would not.
  qz5test::write_file(dir / "file", std::string("x"));
  const ScopedVariable state("XDG_STATE_HOME", (dir / "file").string());
  try {
    launcher::demo_drives(demo());
    // Reached only if nothing was thrown; without it the test would pass silently.
    ADD_FAILURE() << "made a folder below a file";
  } catch (const launcher::OptionsError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot make the demo's drive C: folder " +
                                             (dir / "file/qz5/drive-c").string() +
                                             ": Not a directory");
  }
}

TEST_F(InstalledDemo, AMissingDiskette) {
  fs::remove(demo() / "disk2.img");
  // Keeps any drive C: folder the call might make inside the temporary folder, away from the
  // user's own state.
  const ScopedVariable state("XDG_STATE_HOME", (dir / "state").string());
  try {
    launcher::demo_drives(demo());
    ADD_FAILURE() << "ran without diskette #2";
  } catch (const launcher::OptionsError& error) {
    EXPECT_EQ(std::string(error.what()),
              "the demo is not built or not installed: " + demo().string() +
                  " holds neither disk2 nor disk2.img");
  }
}

}  // namespace
