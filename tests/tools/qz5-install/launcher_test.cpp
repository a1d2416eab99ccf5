// qz5-install with images in drive A:: an installation that ends in the
// setup program leaves no read-out behind, and a damaged image is named
// before the installer starts.
#include <gtest/gtest.h>

#include "image_support.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

Bytes text(const std::string& s) {
  return {s.begin(), s.end()};
}

const When JUNE_1989{1989, 6, 15, 14, 30, 46};

TEST(Launcher, InstallsFromImagesAndLeavesNothingBehindWhenTheSetupProgramTakesOver) {
  PrivateTemp temp;
  TempDir dir;
  make_image(dir / "one.img", 360, {{"README.TXT", text("first\r\n"), JUNE_1989, "+r"}});
  make_image(dir / "two.img", 1440,
             {{"SETUPQZ.COM", text("#!/bin/sh\necho \"setup $*\"\n"), JUNE_1989, ""}});
  fs::create_directory(dir / "c");
  const ToolRun run = run_install(
      {"--diskette", "A=" + (dir / "one.img").string() + "," + (dir / "two.img").string(),
       "--drive", "C=" + (dir / "c").string(), "--keys", "<Enter><Enter>xx"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "setup /noe\n");
  EXPECT_EQ(read_file(dir / "c" / "QZ5" / "README.TXT"), text("first\r\n"));
  EXPECT_EQ(file_time(dir / "c" / "QZ5" / "README.TXT"), JUNE_1989);
  EXPECT_EQ(temp.read_outs(), 0u);  // exec runs no destructors
}

TEST(Launcher, ADamagedImageIsNamedBeforeTheInstallerStarts) {
  PrivateTemp temp;
  TempDir dir;
  make_image(dir / "one.img", 720, {{"README.TXT", text("first"), JUNE_1989, ""}});
  const Bytes whole = read_file(dir / "one.img");
  write_file(dir / "cut.img", Bytes(whole.begin(), whole.begin() + 200000));
  fs::create_directory(dir / "c");
  const ToolRun run = run_install(
      {"--diskette", "A=" + (dir / "one.img").string() + "," + (dir / "cut.img").string(),
       "--drive", "C=" + (dir / "c").string(), "--keys", "x"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "qz5-install: " + (dir / "cut.img").string() +
                         ": truncated: 200000 bytes of the 737280 its boot sector gives\n");
  EXPECT_TRUE(fs::is_empty(dir / "c"));
  EXPECT_EQ(temp.read_outs(), 0u);
}

}  // namespace
}  // namespace qz5test
