// A DOS program of our own (REMOVE.COM) deletes, renames and removes
// directories, and asks for free space: on a host folder, and on a
// hard-disk image that is then checked as written back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "dos/program_run.h"
#include "dos_fixture.h"
#include "media/fat/disk_image_tools.h"

namespace {

namespace fs = std::filesystem;

// These are the four registers in the order REMOVE.COM wrote them to SPACE.BIN: sectors per
// cluster, free clusters, bytes per sector and total clusters. The struct is filled by a plain
// copy of 8 bytes, so a field added or moved here breaks the match.
struct Space {
  uint16_t ax, bx, cx, dx;
};

// A file of the wrong length fails the test but yields all zeros, so the caller's checks still run
// and nothing is copied from beyond the bytes.
Space space_of(const std::vector<uint8_t>& bytes) {
  Space space{};
  EXPECT_EQ(bytes.size(), 8u);
  if (bytes.size() == 8) std::memcpy(&space, bytes.data(), 8);
  return space;
}

std::string tool(const std::vector<std::string>& argv) {
  const emu::mtools::Result result = emu::mtools::run(argv);
  EXPECT_EQ(result.status, 0) << argv.front() << ": " << result.err;
  return result.out;
}

const fs::path kProgram = fs::path(QZ5_DOS_TEST_PROGRAMS) / "REMOVE.COM";

using ProgramFiles = DosTest;

TEST_F(ProgramFiles, DeletesRenamesAndRemovesOnAHostFolder) {
  fs::copy_file(kProgram, disk() / "REMOVE.COM");
  const emu::ProgramOutcome outcome = emu::ProgramRun(*machine).run("C:\\REMOVE.COM", {});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 0) << "the step that failed";
  // The folder is checked from the host's side as well, as an exit status of 0 is only the
  // program's own word. Directories are listed too, so one left behind makes the sets differ.
  std::set<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(disk())) {
    left.insert(fs::relative(entry.path(), disk()).string());
  }
  EXPECT_EQ(left, (std::set<std::string>{"REMOVE.COM", "DIR", "DIR/MOVED.TXT", "SPACE.BIN"}));
  EXPECT_EQ(host_text(disk() / "DIR" / "MOVED.TXT"), "keep");
  EXPECT_EQ(fs::status(disk() / "DIR" / "MOVED.TXT").permissions() & fs::perms::owner_write,
            fs::perms::none);
  const Space space = space_of(qz5test::read_file(disk() / "SPACE.BIN"));
  EXPECT_EQ(space.ax, 64);  // the host disk in clusters of 32 KB
  EXPECT_EQ(space.cx, 512);
  // The host's free space is not known beforehand, so only the relation of free to total clusters
  // is checked.
  EXPECT_LE(space.bx, space.dx);
}

TEST_F(ProgramFiles, DeletesRenamesAndRemovesOnAHardDiskImage) {
  const fs::path image = temp.path() / "hd.img";
  // 16384 blocks of 1 KB are 32768 sectors; at 4 to a cluster that caps the volume at 8192
  // clusters. The FATs and the root directory take some, hence the bounds on dx below.
  tool({"mkfs.fat", "-C", "-F", "16", "-s", "4", image.string(), "16384"});
  tool({"mcopy", "-i", image.string(), kProgram.string(), "::/REMOVE.COM"});
  start({{'C', {image}}});
  machine->files.ready_media();
  const emu::ProgramOutcome outcome = emu::ProgramRun(*machine).run("C:\\REMOVE.COM", {});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 0) << "the step that failed";
  machine->files.commit_media();
  machine.reset();  // the image is the run's until it goes

  tool({"fsck.fat", "-n", image.string()});
  std::istringstream lines(tool({"mdir", "-/", "-b", "-i", image.string(), "::/"}));
  std::set<std::string> left;
  for (std::string line; std::getline(lines, line);) left.insert(line);
  EXPECT_EQ(left, (std::set<std::string>{"::/REMOVE.COM", "::/DIR/", "::/DIR/MOVED.TXT",
                                         "::/SPACE.BIN"}));
  EXPECT_EQ(tool({"mtype", "-i", image.string(), "::/DIR/MOVED.TXT"}), "keep");
  EXPECT_NE(tool({"mattrib", "-i", image.string(), "::/DIR/MOVED.TXT"}).find("R"),
            std::string::npos);
  tool({"mcopy", "-n", "-i", image.string(), "::/SPACE.BIN", (temp.path() / "space").string()});
  const Space space = space_of(qz5test::read_file(temp.path() / "space"));
  EXPECT_EQ(space.ax, 4);  // the volume's own figures
  EXPECT_EQ(space.cx, 512);
  EXPECT_GT(space.dx, 8000);
  EXPECT_LT(space.dx, 8192);
  // Free then, less the cluster SPACE.BIN took after: what the volume has.
  const std::string listing = tool({"mdir", "-i", image.string(), "::/"});
  const size_t at = listing.rfind("bytes free");
  std::string digits;
  // mdir groups the digits with blanks, so only the digits of that line are joined: "16 586 752"
  // becomes 16586752.
  for (size_t i = listing.rfind('\n', at - 2) + 1; i < at; ++i) {
    if (std::isdigit(static_cast<unsigned char>(listing[i]))) digits += listing[i];
  }
  // With 8100 clusters free at the time of the call, 8099 * 2048 gives 16586752 bytes.
  EXPECT_EQ((uint64_t{space.bx} - 1) * 4 * 512, std::stoull(digits)) << listing;
}

}  // namespace
