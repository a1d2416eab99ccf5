// DOS programs of our own (tests/native/programs) run on the processor,
// each checked through the screen, the files it leaves or its status.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos_dates.h"
#include "dos/program_run.h"
#include "dos_fixture.h"

namespace {

namespace fs = std::filesystem;

class ProgramRunTest : public DosTest {
 protected:
  // Copies the named test programs onto drive C and runs the first.
  emu::ProgramOutcome run(const std::vector<std::string>& programs,
                          const std::vector<std::string>& args = {}) {
    for (const std::string& name : programs) {
      fs::copy_file(fs::path(QZ5_DOS_TEST_PROGRAMS) / name, disk() / name,
                    fs::copy_options::overwrite_existing);
    }
    emu::ProgramRun program(*machine);
    return program.run("C:\\" + programs.front(), args);
  }
  std::string row(unsigned n) const { return machine->video.row_text(n); }
};

TEST_F(ProgramRunTest, ConsoleAndVideoOutputReachTheScreen) {
  const emu::ProgramOutcome outcome = run({"HELLO.COM"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 7);
  EXPECT_EQ(row(0).substr(0, 15), "Hello!, handle ");
  // Row 2's three letters went up with the scroll into row 1... of the
  // window's rows 2 and 3: row 2 took row 3's blanks, row 3 is new, in 70h.
  EXPECT_EQ(row(2).substr(8, 6), "      ");
  EXPECT_EQ(machine->video.attr_at(3, 10), 0x70);
  EXPECT_EQ(machine->video.attr_at(2, 10), 0x07);
}

TEST_F(ProgramRunTest, FilesThroughHandlesKeepTheirBytesAndStamp) {
  const emu::ProgramOutcome outcome = run({"FILES.COM"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 0) << "the step that failed";
  EXPECT_EQ(host_text(disk() / "OUT.TXT"), "Hello");
  // The stamp set through the handle is the file's on the host at close.
  const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(disk() / "OUT.TXT"));
  const emu::dosdate::Words words = emu::dosdate::from_host(std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(written)));
  EXPECT_EQ(words.date, ((1994 - 1980) << 9) | (2 << 5) | 1);
  EXPECT_EQ(words.time, (10 << 11) | (20 << 5) | 15);
  EXPECT_TRUE(fs::is_directory(disk() / "SUB"));
  EXPECT_EQ(machine->files.current_directory('C'), "\\SUB");
  EXPECT_EQ(machine->files.open_file_count(), 0u);
}

TEST_F(ProgramRunTest, ExecRunsTheChildWithItsTailAndPathAndGivesItsCode) {
  const emu::ProgramOutcome outcome = run({"PARENT.COM", "CHILD.COM"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 142);
  EXPECT_EQ(row(0).substr(0, 20), " one|C:\\CHILD.COM   ");
}

TEST_F(ProgramRunTest, ExeImageIsRelocatedWithItsOwnStack) {
  const emu::ProgramOutcome outcome = run({"RELOC.EXE"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(row(0).substr(0, 10), "relocated ");
}

TEST_F(ProgramRunTest, TimerAndControlCReachTheProgramsHandlers) {
  machine->keyboard.push({0x2E03, 0x2D78});  // Ctrl-C, then 'x'
  const emu::ProgramOutcome outcome = run({"VECTORS.COM"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 11);
}

TEST_F(ProgramRunTest, ControlCWithoutAHandlerEndsTheProgram) {
  machine->keyboard.push(0x2E03);
  fs::copy_file(fs::path(QZ5_DOS_TEST_PROGRAMS) / "VECTORS.COM", disk() / "V.COM");
  // The same program with its Ctrl-C vector call made a no-op: 25h with AL 0
  // would be a divide vector, so the test patches the vector number to 60h.
  std::vector<uint8_t> bytes = qz5test::read_file(disk() / "V.COM");
  for (size_t i = 0; i + 2 < bytes.size(); ++i) {
    if (bytes[i] == 0xB8 && bytes[i + 1] == 0x23 && bytes[i + 2] == 0x25) bytes[i + 1] = 0x60;
  }
  qz5test::write_file(disk() / "V.COM", bytes);
  emu::ProgramRun program(*machine);
  const emu::ProgramOutcome outcome = program.run("C:\\V.COM", {});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
