// DOS programs of our own (tests/native/programs) run on the processor,
// each checked through the screen, the files it leaves or its status.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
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

TEST_F(ProgramRunTest, ExecLoadsWithoutRunningAndLoadsOverlays) {
  const emu::ProgramOutcome outcome = run({"LOADS.COM", "CHILD.COM", "RELOC.EXE"});
  EXPECT_EQ(outcome.failure, "");
  // RELOC.EXE's relocated word, as its file holds it before relocation.
  const std::vector<uint8_t> exe = qz5test::read_file(disk() / "RELOC.EXE");
  const size_t image = static_cast<size_t>(exe[8] | (exe[9] << 8)) * 16;
  EXPECT_EQ(outcome.status, exe[image + 7]) << "101 to 107: the step that failed";
  EXPECT_EQ(row(0).substr(0, 20), " one|C:\\CHILD.COM   ");
}

TEST_F(ProgramRunTest, DeviceControlGivesStatusDrivesAndErrors) {
  machine->keyboard.push(0x1E61);
  const emu::ProgramOutcome outcome = run({"IOCTL.COM"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 0) << "the step that failed";
  EXPECT_EQ(host_text(disk() / "DEV.TMP"), "DEV");
}

TEST_F(ProgramRunTest, ExeImageIsRelocatedWithItsOwnStack) {
  const emu::ProgramOutcome outcome = run({"RELOC.EXE"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(row(0).substr(0, 10), "relocated ");
}

TEST_F(ProgramRunTest, CodeReadFromAFileRunsInPlaceOfTheOldCode) {
  qz5test::write_file(disk() / "PATCH.BIN", std::vector<uint8_t>{0xB0, 0x02, 0xC3});  // mov al, 2; ret
  const emu::ProgramOutcome outcome = run({"OVERLAY.COM"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 2);
}

TEST_F(ProgramRunTest, AHandlerThatPassesCallsOnGetsDosResultsBack) {
  const emu::ProgramOutcome outcome = run({"CHAIN.COM"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 2);
}

// The sanitizer build tells a read or write outside the PC's memory.
TEST_F(ProgramRunTest, FarPointersAtTheTopStayInsideThePc) {
  const emu::ProgramOutcome outcome = run({"EDGE.COM"});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(fs::file_size(disk() / "TOP.BIN"), 0xFFF0u);  // what is left of the segment from 0010h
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

namespace {

struct FaultCase {
  const char* tail;
  const char* line;  // what the one line says, in part
};

class ProgramFaultTest : public ProgramRunTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ProgramFaultTest, EndsTheRunWithOneLineAndStatus255) {
  const emu::ProgramOutcome outcome = run({"FAULTS.COM"}, {GetParam().tail});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_NE(outcome.failure.find(GetParam().line), std::string::npos) << outcome.failure;
  EXPECT_EQ(outcome.failure.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ProgramFaultTest,
    ::testing::Values(FaultCase{"c", "int 21h function 99h"}, FaultCase{"v", "int 33h"},
                      FaultCase{"i", "cannot run the instruction at "},
                      FaultCase{"j", "jumped to B800:0000"}, FaultCase{"d", "divide overflow"}),
    [](const auto& fault) { return std::string(fault.param.tail); });

// Files DOS refuses to run, with its error numbers.
struct RefusedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int error;
};

std::vector<uint8_t> mz(uint16_t header_paragraphs, uint16_t relocations, uint16_t min_extra,
                        size_t image_bytes, uint16_t relocation_offset = 0) {
  std::vector<uint8_t> bytes(header_paragraphs * 16 + image_bytes, 0x90);
  const size_t size = bytes.size();
  const uint16_t words[] = {0x5A4D, static_cast<uint16_t>(size % 512),
                            static_cast<uint16_t>((size + 511) / 512), relocations,
                            header_paragraphs, min_extra, 0xFFFF, 0, 0x100, 0, 0, 0, 0x1C, 0,
                            relocation_offset, 0};
  for (size_t i = 0; i < std::size(words); ++i) {
    bytes[i * 2] = static_cast<uint8_t>(words[i]);
    bytes[i * 2 + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  return bytes;
}

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

class RefusedProgramTest : public ProgramRunTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedProgramTest, IsRefusedWithDosError) {
  qz5test::write_file(disk() / "BAD.EXE", GetParam().bytes);
  emu::ProgramRun program(*machine);
  const emu::ProgramOutcome outcome = program.run("C:\\BAD.EXE", {});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.refused, GetParam().error) << outcome.failure;
  // Nothing of it stays in memory: the whole block is free again.
  std::vector<emu::DosMemory::Block> blocks;
  ASSERT_TRUE(machine->dos_memory.walk(&blocks));
  for (const auto& block : blocks) EXPECT_EQ(block.owner, 0) << block.header;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedProgramTest,
    ::testing::Values(RefusedCase{"elf", text("\x7F" "ELF\x02\x01\x01"), 11},
                      RefusedCase{"script", text("#!/bin/sh\necho setup\n"), 11},
                      RefusedCase{"cut_header", text("MZ\x10\x00\x01\x00"), 11},
                      RefusedCase{"relocation_outside", mz(2, 1, 0, 64, 0x7000), 11},
                      RefusedCase{"larger_than_memory", mz(2, 0, 0xF000, 64), 8},
                      RefusedCase{"com_over_64k", std::vector<uint8_t>(0xFF01, 0x90), 11}),
    [](const auto& refused) { return std::string(refused.param.name); });

TEST_F(ProgramRunTest, MissingProgramIsDosError2) {
  emu::ProgramRun program(*machine);
  const emu::ProgramOutcome outcome = program.run("C:\\NONE.COM", {});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.refused, DOS_ERR_FILE_NOT_FOUND) << outcome.failure;
}

}  // namespace

namespace {

// A program's calls are traced as the installer's are: the seam's lines for
// the services it shares, one line with the registers for the others.
TEST_F(ProgramRunTest, TracesEveryCallOfTheProgram) {
  std::ostringstream trace;
  emu::MachineConfig config;
  config.drives = {{'C', {disk()}}};
  config.trace = &trace;
  machine.reset();
  machine = std::make_unique<emu::Machine>(config);
  const emu::ProgramOutcome outcome = run({"HELLO.COM"});
  EXPECT_EQ(outcome.status, 7);
  const std::string lines = trace.str();
  EXPECT_NE(lines.find("int 21h/09h write string: ax=0900h"), std::string::npos) << lines;
  EXPECT_NE(lines.find("int 10h/02h set cursor: row=2 column=10 -> ok"), std::string::npos) << lines;
  EXPECT_NE(lines.find("int 21h/4Ch end: status=7 -> ended"), std::string::npos) << lines;
}

}  // namespace

namespace {

// A key source that says keys will come, waits when asked to (sleeping the
// time it is given, as a terminal would with no input), and types its key
// after the program has made the PC wait a few times.
struct PatientSource : emu::MachineObserver {
  uint16_t key = 0;
  unsigned waits_before_key = 3;
  std::vector<int> timeouts;
  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override {
    if (wait || timeouts.size() >= waits_before_key) {
      keyboard.push(key);
    }
    return true;
  }
  bool wait_for_keys(emu::BiosKeyboard& keyboard, int timeout_ms) override {
    timeouts.push_back(timeout_ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    if (timeouts.size() >= waits_before_key) keyboard.push(key);
    return true;
  }
};

class ProgramKeysTest : public ProgramRunTest {
 protected:
  emu::ProgramOutcome run_keys(const char* mode) { return run({"KEYS.COM"}, {mode}); }
};

class ProgramPollTest : public ProgramKeysTest, public ::testing::WithParamInterface<const char*> {};

// Polling sleeps each time to just past the next tick, so every wait
// brings a tick and the program's timer handler: through the BIOS
// (16h/01h), DOS's key check (0Bh) and the console's input status (4406h).
TEST_P(ProgramPollTest, PollingForAKeySleepsUntilTheNextTick) {
  PatientSource source;
  source.key = 0x256B;  // 'k'
  emu::Observing observing(machine->observers, source);
  const emu::ProgramOutcome outcome = run_keys(GetParam());
  EXPECT_EQ(outcome.failure, "");
  EXPECT_GE(outcome.status, source.waits_before_key) << "timer calls";
  EXPECT_EQ(row(0).substr(0, 1), "k");
  ASSERT_EQ(source.timeouts.size(), source.waits_before_key);
  for (int timeout : source.timeouts) {
    EXPECT_GE(timeout, 1);
    EXPECT_LE(timeout, 56);  // never past the tick
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ProgramPollTest, ::testing::Values("b", "s", "i"));

// A key source that types after a number of tests and waits when asked
// to, counting the waits, without taking the time.
struct CountingSource : emu::MachineObserver {
  unsigned tests = 0;
  unsigned waits = 0;
  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override {
    if (wait || ++tests >= 400) keyboard.push(0x256B);  // 'k'
    return true;
  }
  bool wait_for_keys(emu::BiosKeyboard&, int) override {
    ++waits;
    return true;
  }
};

// Tests with file calls between them are a program's work, not a polling
// loop, and never wait; the same tests without them do, and so do those
// of a clock drawn between them (int 1Ah and 10h calls).
TEST_F(ProgramKeysTest, OnlyTestsWithoutFileCallsBetweenWait) {
  const struct {
    const char* program;
    const char* mode;
    bool waits;
  } cases[] = {{"KEYS.COM", "r", false}, {"KEYS.COM", "b", true}, {"CLOCK.COM", "3", true}};
  for (const auto& c : cases) {
    CountingSource source;
    emu::Observing observing(machine->observers, source);
    const emu::ProgramOutcome outcome = run({c.program}, {c.mode});
    EXPECT_EQ(outcome.failure, "") << c.program << ' ' << c.mode;
    EXPECT_EQ(source.waits > 0, c.waits) << c.program << ' ' << c.mode << ": " << source.waits;
  }
}

TEST_F(ProgramKeysTest, KeyboardPortShowsEachKeyAsInt16hGivesIt) {
  PatientSource source;
  source.key = 0x011B;  // Esc
  emu::Observing observing(machine->observers, source);
  const emu::ProgramOutcome outcome = run_keys("p");
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 0) << "1: make code, 2: release code";
  EXPECT_EQ(source.timeouts.size(), source.waits_before_key);
}

// A program polling while no key can come still ends, without sleeping
// through its polls.
TEST_F(ProgramKeysTest, PollingWhenNoKeyCanComeEndsTheRun) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(run_keys("p"), emu::KeysExhausted);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

struct BreakCase {
  const char* mode;
  std::vector<uint16_t> keys;
  unsigned status;
  const char* first_row;
  const char* second_row;
};

class ProgramBreakTest : public ProgramKeysTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(ProgramBreakTest, ReachesInt23hAsDosDoes) {
  const BreakCase& c = GetParam();
  for (uint16_t key : c.keys) machine->keyboard.push(key);
  const emu::ProgramOutcome outcome = run_keys(c.mode);
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(row(0).substr(0, 3), c.first_row);
  EXPECT_EQ(row(1).substr(0, 1), c.second_row);
}

constexpr uint16_t kCtrlBreak = emu::BiosKeyboard::CTRL_BREAK;
constexpr uint16_t kCtrlC = 0x2E03;

INSTANTIATE_TEST_SUITE_P(
    Keys, ProgramBreakTest,
    ::testing::Values(
        // Ctrl-Break in a DOS read: int 1Bh once, then int 23h, then the read again.
        BreakCase{"c", {kCtrlBreak, 0x2D78}, 0x11, "^C ", "x"},
        // Ctrl-C: int 23h only.
        BreakCase{"c", {kCtrlC, 0x2D78}, 0x10, "^C ", "x"},
        // Ctrl-Break read through the BIOS: DOS's check at its next console call.
        BreakCase{"d", {kCtrlBreak}, 0x11, "^C ", "z"},
        // Under BREAK ON any call checks, the date's too.
        BreakCase{"o", {kCtrlBreak}, 0x11, "^C ", " "},
        // A handler's retf with the carry clear goes on; with it set, the
        // program ends as without a handler.
        BreakCase{"k", {kCtrlC, 0x2D78}, 0x10, "^C ", "x"},
        BreakCase{"g", {kCtrlC}, 0x10, "^C ", " "},
        // No handler of the child's own: it ends, and 4Dh tells type 1.
        BreakCase{"e", {kCtrlC}, 0x10, "^C ", " "},
        BreakCase{"e", {kCtrlBreak}, 0x10, "^C ", " "},
        // The output calls take a Ctrl-C that waits next, and write after
        // the handler: 02h, again for a second Ctrl-C, and 09h.
        BreakCase{"w", {kCtrlC}, 0x10, "^C ", "a"},
        BreakCase{"w", {kCtrlC, kCtrlC}, 0x20, "^C ", "^"},
        BreakCase{"m", {kCtrlC}, 0x10, "^C ", "a"},
        BreakCase{"w", {kCtrlBreak}, 0x10, "^C ", "a"},
        // A Ctrl-C behind another key is left for the program's reads.
        BreakCase{"w", {0x2D78, kCtrlC}, 0x00, "abc", " "},
        // Without a handler of its own the writing child ends, type 1.
        BreakCase{"f", {kCtrlC}, 0x10, "^C ", " "}));

}  // namespace

namespace {

struct CriticalCase {
  const char* name;
  const char* mode;
  void (*setup)(emu::Machine&);
  // AH AL DI attribute, the handler's calls, carry, AX's low byte, and the
  // error and class that 59h gave in the handler.
  const char* shown;
};

class ProgramCriticalTest : public ProgramRunTest,
                            public ::testing::WithParamInterface<CriticalCase> {};

TEST_P(ProgramCriticalTest, CallsTheProgramsHandlerAndDoesWhatItAnswers) {
  GetParam().setup(*machine);
  const emu::ProgramOutcome outcome = run({"CRIT.COM"}, {GetParam().mode});
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(row(0).substr(0, std::string(GetParam().shown).size()), GetParam().shown);
}

void write_protect(emu::Machine& machine) { machine.files.set_write_protected('C', 0, true); }

// DATA.BIN's bytes, their offset's low byte each, and a bad byte at 600.
std::vector<uint8_t> data_bytes() {
  std::vector<uint8_t> bytes(1500);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

fs::path data_file(emu::Machine& machine) {
  return fs::path(machine.config().drives.at('C').front()) / "DATA.BIN";
}

void bad_data_byte(emu::Machine& machine) {
  qz5test::write_file(data_file(machine), data_bytes());
  machine.faults.fail_read_at(data_file(machine), 600);
}

INSTANTIATE_TEST_SUITE_P(
    Dos, ProgramCriticalTest,
    ::testing::Values(
        // A drive not ready once: the retry creates the file (handle 5).
        CriticalCase{"RetryAfterAFaultThatGoes", "r",
                     [](emu::Machine& m) { m.faults.fail_next(emu::Service::create, 21); },
                     "1D 02 02 08 01 00 05 15 0B"},
        // Write-protect: a create, in the directory area, fails with 83.
        CriticalCase{"Fail", "f", write_protect, "1D 02 00 08 01 01 53 13 0B"},
        // Retrying a fault that stays: the call fails after eight more tries.
        CriticalCase{"RetriesAreBounded", "r", write_protect, "1D 02 00 08 09 01 53 13 0B"},
        // A write fault ignored: the write counts as done, all three bytes.
        CriticalCase{"IgnoreOnAWrite", "i",
                     [](emu::Machine& m) { m.faults.fail_next(emu::Service::write, 29); },
                     "3F 02 0A 08 01 00 03 1D 0B"},
        // Ignore is not offered for a create: DOS fails it, so the write
        // that follows has no handle.
        CriticalCase{"IgnoreNotAllowedFails", "i", write_protect, "1D 02 00 08 01 01 06 13 0B"},
        // A read fault ignored: the read counts as done, all 1200 bytes
        // (4B0h), with what could be read (see IgnoredReadKeepsWhatCouldBeRead).
        CriticalCase{"IgnoreOnARead", "d", bad_data_byte, "3E 02 0B 08 01 00 B0 1E 0B"},
        // Abort ends the child; 4Dh tells type 2.
        CriticalCase{"AbortEndsTheProgram", "p", write_protect, "02 00"}),
    [](const ::testing::TestParamInfo<CriticalCase>& c) { return std::string(c.param.name); });

// The ignored read kept the pieces that read well and left the bad one's
// 512 bytes as the buffer held them; the file went on after all 1200,
// where the next read took byte 1200 into the first.
TEST_F(ProgramRunTest, IgnoredReadKeepsWhatCouldBeRead) {
  bad_data_byte(*machine);
  const emu::ProgramOutcome outcome = run({"CRIT.COM"}, {"d"});
  EXPECT_EQ(outcome.failure, "");
  const std::vector<uint8_t> data = data_bytes();
  std::vector<uint8_t> expected(data.begin(), data.begin() + 1200);
  std::fill(expected.begin() + 512, expected.begin() + 1024, uint8_t{0xEE});
  expected[0] = data[1200];
  EXPECT_EQ(qz5test::read_file(disk() / "OUT.TMP"), expected);
}

}  // namespace
