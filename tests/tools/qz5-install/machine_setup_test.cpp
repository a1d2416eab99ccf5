/*
 * Checks how launcher options become the emulated machine's configuration and the DOS command
 * line, and how a directory of built demo diskettes becomes a drive map. The options are filled in
 * by hand, so no argument parsing takes part, and only the demo test creates directories.
 */
#include "machine_setup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/temp_dir.h"

namespace {

bool has(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

TEST(MachineSetup, PutsEachDrivesDirectoryIntoTheEnvironment) {
  launcher::Options options;
  // Drive A stands for a set of two diskettes: its directories come out as one entry, joined by a
  // colon in the order given.
  options.drives = {{'A', {"/d/one", "/d/two"}}, {'C', {"/pc/c"}}};
  options.adapter = emu::Adapter::cga;
  options.memory_kb = 256;
  const emu::MachineConfig config =
      launcher::machine_config(options, {"PATH=/bin", "QZ5_DRIVE_C=/stale", "HOME=/root"});
  EXPECT_EQ(config.drives, options.drives);
  EXPECT_EQ(config.adapter, emu::Adapter::cga);
  EXPECT_EQ(config.conventional_kb, 256u);
  EXPECT_EQ(config.current_drive, 'C');
  EXPECT_TRUE(has(config.environment, "PATH=/bin"));
  EXPECT_TRUE(has(config.environment, "HOME=/root"));
  EXPECT_TRUE(has(config.environment, "QZ5_DRIVE_A=/d/one:/d/two"));
  EXPECT_TRUE(has(config.environment, "QZ5_DRIVE_C=/pc/c"));
  // The inherited value must be gone, not merely followed by the new one, since a lookup in a list
  // with both could find the stale one first.
  EXPECT_FALSE(has(config.environment, "QZ5_DRIVE_C=/stale"));
}

TEST(MachineSetup, WithoutAHardDiskTheFirstDriveIsCurrent) {
  launcher::Options options;
  // With C among the drives the test above expects C although A sorts before it; here there is no
  // C to prefer.
  options.drives = {{'B', {"/d/one"}}};
  EXPECT_EQ(launcher::machine_config(options, {}).current_drive, 'B');
}

TEST(MachineSetup, TheDosCommandLineIsTheNameAndTheDestination) {
  launcher::Options options;
  EXPECT_EQ(launcher::dos_arguments(options), std::vector<std::string>{"A:\\INSTALL.EXE"});
  options.destination = "D:\\APPS";
  EXPECT_EQ(launcher::dos_arguments(options),
            (std::vector<std::string>{"A:\\INSTALL.EXE", "D:\\APPS"}));
}

TEST(MachineSetup, TheDemoNeedsItsBuiltDiskettes) {
  qz5test::TempDir demo;
  // An existing but empty directory is refused with the same exception type as bad options.
  EXPECT_THROW(launcher::demo_drives(demo.path()), launcher::OptionsError);
  for (const char* name : {"disk1", "disk2", "drive-c"}) {
    std::filesystem::create_directory(demo / name);
  }
  const auto drives = launcher::demo_drives(demo.path());
  EXPECT_EQ(drives.at('A'), (std::vector<std::filesystem::path>{demo / "disk1", demo / "disk2"}));
  EXPECT_EQ(drives.at('C'), std::vector<std::filesystem::path>{demo / "drive-c"});
}

}  // namespace
