// Which diskette a drive's next scan finds, told before the scan.
#include <gtest/gtest.h>

#include <filesystem>

#include "machine.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(DosNextScan, TellsWhatEachScanFindsAndAHandChangeKeepsTheDiskette) {
  const qz5test::TempDir temp;
  const fs::path one = temp / "disk1", two = temp / "disk2", three = temp / "disk3";
  for (const fs::path& dir : {one, two, three}) fs::create_directories(dir);
  emu::MachineConfig config;
  config.drives = {{'A', {one, two, three}}, {'B', {one}}, {'C', {temp.path()}}};
  emu::Machine machine(config);
  uint8_t area[128] = {};
  dos_set_dta(area);
  auto& files = machine.files;
  // Each step: a scan of A: or the user's change by hand, then what the
  // drive holds and what its next scan will find.
  const struct {
    bool scan;
    size_t current, next;
  } steps[] = {
      {true, 0, 1},   // the first scan keeps the first diskette
      {true, 1, 2},   // later ones move on by themselves
      {false, 2, 2},  // a change by hand: the next scan keeps it
      {true, 2, 0},
      {true, 0, 1},  // after the last, the first again
  };
  EXPECT_EQ(files.medium_at_next_scan('A'), 0u);  // nothing read yet
  for (const auto& step : steps) {
    if (step.scan) {
      const size_t told = files.medium_at_next_scan('A');
      dos_find_first("A:*.*", 0);
      EXPECT_EQ(files.current_medium('A'), told);
    } else {
      files.insert_next_medium('A');
    }
    EXPECT_EQ(files.current_medium('A'), step.current);
    EXPECT_EQ(files.medium_at_next_scan('A'), step.next);
  }
  // A drive of one diskette never moves on.
  dos_find_first("B:*.*", 0);
  dos_find_first("B:*.*", 0);
  EXPECT_EQ(files.medium_at_next_scan('B'), 0u);
}

}  // namespace
