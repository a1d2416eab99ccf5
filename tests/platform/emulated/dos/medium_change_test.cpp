// Diskette changes as the front ends see them: the automatic change at each
// scan after the first, and the user's own change by hot-key.
#include <gtest/gtest.h>

#include "machine.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace {

class MediumChange : public ::testing::Test {
 protected:
  MediumChange() {
    for (const char* name : {"one", "two"}) {
      std::filesystem::create_directory(dir / name);
      qz5test::write_file(dir / name / (std::string(name) + ".txt"), std::string("x"));
    }
    config.drives = {{'A', {dir / "one", dir / "two"}}, {'C', {dir.path()}}};
  }
  // The name of the first file a scan of A: finds.
  static std::string scan() {
    uint8_t area[43] = {};
    dos_set_dta(area);
    EXPECT_EQ(dos_find_first("A:*.*", 0), 0);
    return reinterpret_cast<const char*>(area + 30);
  }
  qz5test::TempDir dir;
  emu::MachineConfig config;
};

TEST_F(MediumChange, EachScanAfterTheFirstTakesTheNextDiskette) {
  emu::Machine machine(config);
  struct Changes : emu::MachineObserver {
    std::vector<size_t> list;
    void medium_changed(char, size_t medium) override { list.push_back(medium); }
  } heard;
  emu::Observing observing(machine.observers, heard);
  const std::vector<size_t>& changes = heard.list;
  EXPECT_EQ(scan(), "ONE.TXT");
  EXPECT_EQ(scan(), "TWO.TXT");
  EXPECT_EQ(scan(), "ONE.TXT");  // after the last, the first again
  EXPECT_EQ(changes, (std::vector<size_t>{1, 0}));
}

TEST_F(MediumChange, ADisketteTheUserChangedIsNotChangedAgain) {
  emu::Machine machine(config);
  EXPECT_EQ(scan(), "ONE.TXT");
  machine.files.insert_next_medium('A');  // the hot-key
  EXPECT_EQ(machine.files.current_medium('A'), 1u);
  EXPECT_EQ(scan(), "TWO.TXT");
  EXPECT_EQ(scan(), "ONE.TXT");  // no change by hand since: the next one again
}

}  // namespace
