// The installer under faults on the emulated PC: full drives, unreadable
// diskettes, little memory and setup programs that cannot start. Each run
// must end without a crash, leave the diskettes as they were, and reach the
// chaining step.
#include <gtest/gtest.h>

#include "dosfile/channel.h"
#include "fixture.h"

namespace qz5test {
namespace {

const Stamp STAMP = {1994, 4, 5, 6, 7, 8};
const Stamp STORED_STAMP = {2010, 10, 11, 12, 13, 14};
const std::string MEMORY_ERROR = "Critical Error:  Memory management blown";

// Plain content that cannot be mistaken for a packed file.
Bytes plain_noise(size_t count, uint32_t seed) {
  Bytes bytes = noise_bytes(count, seed);
  bytes[0] = 'P';
  return bytes;
}

// An earlier installation's setup program, so that the chaining can be seen
// to run whatever became of the diskettes' files.
const DiskFile EARLIER_SETUP = {"QZ5\\SETUPQZ.EXE", text_bytes("earlier setup"), STAMP};

void expect_installed(InstallerPc& pc, const std::string& path, const Bytes& bytes,
                      const Stamp& stamp) {
  const auto found = pc.find(path);
  ASSERT_TRUE(found) << path;
  EXPECT_EQ(found->bytes, bytes) << path;
  EXPECT_EQ(found->stamp, stamp) << path;
}

// A file that was started but could not be finished: shorter than it should
// be, and not given the stamp of a finished file.
void expect_cut_short(InstallerPc& pc, const std::string& path, size_t whole,
                      const Stamp& not_stamp) {
  const auto found = pc.find(path);
  ASSERT_TRUE(found) << path;
  EXPECT_LT(found->bytes.size(), whole) << path;
  EXPECT_NE(found->stamp, not_stamp) << path;
}

void expect_clean_end(InstallerPc& pc, const RunResult& result) {
  EXPECT_EQ(result.diskettes_after, result.diskettes_before);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_EQ(pc.machine().files.open_file_count(), 0u);
  EXPECT_EQ(channel_open_count, 0u);
}

void expect_chained_to_earlier_setup(const RunResult& result) {
  ASSERT_EQ(result.end, RunResult::End::chained);
  ASSERT_FALSE(result.chain_attempts.empty());
  EXPECT_EQ(result.chain_attempts.back().args,
            (std::vector<std::string>{"C:\\QZ5\\setupqz.exe", "/noe"}));
}

std::vector<std::string> messages_at_waits(const RunResult& result) {
  std::vector<std::string> messages;
  for (const auto& screen : result.screens) messages.push_back(message_row(screen));
  return messages;
}

const std::string PROMPT_1 = "Insert QZ5 Diskette #1 in Drive A: and hit a key.";
const std::string PROMPT_2 = "Insert QZ5 Diskette #2 in Drive A: and hit a key.";

// A drive that fills while the second of three files is written: that file
// is named at once, cut short and left unstamped, and the run goes on.
struct FullDrive {
  const char* name;
  DiskFile file;          // on diskette #1 between A.TXT and C.TXT
  std::string installed;  // its name in the destination
  size_t whole;           // its installed size, had it fitted
  Stamp stamp;            // the stamp a finished file gets
  uint64_t free_space;    // on C:, A.TXT's 100 bytes included
};

void PrintTo(const FullDrive& row, std::ostream* out) {
  *out << row.name;
}

std::vector<FullDrive> full_drives() {
  return {
    {"InTheMiddleOfAPlainFile", {"B.DAT", plain_noise(5000, 1), STAMP}, "B.DAT", 5000, STAMP,
     100 + 2000},
    {"InTheMiddleOfAnExpansion",
     {"B.PK", packed_file("B.BIN", STORED_STAMP, noise_bytes(40000, 3)), STAMP}, "B.BIN", 40000,
     STORED_STAMP, 100 + 20000},
    // A short stream that expands to many buffers-full, onto a drive whose
    // first write of it moves 0 bytes.
    {"AtTheStartOfALongExpansion",
     {"B.PK", packed_file("B.BIN", STORED_STAMP, Bytes(200000, 0)), STAMP}, "B.BIN", 200000,
     STORED_STAMP, 100},
  };
}

class InstallerFullDrive : public testing::TestWithParam<FullDrive> {};

TEST_P(InstallerFullDrive, NamesTheFileAndGoesOn) {
  const FullDrive& row = GetParam();
  Layout layout;
  layout.a1 = {{"A.TXT", plain_noise(100, 2), STAMP}, row.file, {"C.TXT", {}, STAMP}};
  layout.c = {EARLIER_SETUP};
  InstallerPc pc(layout);
  pc.machine().faults.limit_free_space('C', row.free_space);

  const RunResult result = pc.run({}, "<Enter><Enter>xky");

  EXPECT_EQ(messages_at_waits(result)[3], "Unable to Install " + row.installed + "!");
  EXPECT_EQ(messages_at_waits(result)[4], PROMPT_2);
  EXPECT_EQ(result.beeps, 3u);
  expect_installed(pc, "C:\\QZ5\\A.TXT", plain_noise(100, 2), STAMP);
  expect_cut_short(pc, "C:\\QZ5\\" + row.installed, row.whole, row.stamp);
  expect_installed(pc, "C:\\QZ5\\C.TXT", {}, STAMP);
  expect_chained_to_earlier_setup(result);
  expect_clean_end(pc, result);
}

INSTANTIATE_TEST_SUITE_P(Rows, InstallerFullDrive, testing::ValuesIn(full_drives()),
                         [](const testing::TestParamInfo<FullDrive>& row) {
                           return std::string(row.param.name);
                         });

TEST(InstallerFaults, ReadErrorsOnADiskette) {
  Layout layout;
  const Bytes content = noise_bytes(40000, 4);
  const Bytes plain = plain_noise(3000, 5);
  layout.a1 = {{"A.PK", packed_file("A.BIN", STORED_STAMP, content), STAMP},
               {"B.DAT", plain, STAMP},
               {"C.TXT", plain_noise(10, 6), STAMP}};
  layout.a2 = {{"SETUPQZ.COM", text_bytes("setup"), STAMP}};
  InstallerPc pc(layout);
  // The packed file fails behind the first buffer-full, so during the
  // expansion; the plain one in its first read.
  pc.machine().faults.fail_read_at(pc.medium('A') / "A.PK", 40000);
  pc.machine().faults.fail_read_at(pc.medium('A') / "B.DAT", 10);

  const RunResult result = pc.run({}, "<Enter><Enter>xkky");

  const auto messages = messages_at_waits(result);
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[2], PROMPT_1);
  EXPECT_EQ(messages[3], "Unable to Install A.BIN!");
  EXPECT_EQ(messages[4], "Unable to Install B.DAT!");
  EXPECT_EQ(messages[5], PROMPT_2);
  EXPECT_EQ(result.beeps, 4u);
  expect_cut_short(pc, "C:\\QZ5\\A.BIN", content.size(), STORED_STAMP);
  expect_installed(pc, "C:\\QZ5\\C.TXT", plain_noise(10, 6), STAMP);
  ASSERT_EQ(result.end, RunResult::End::chained);
  EXPECT_EQ(result.chain_attempts.back().args,
            (std::vector<std::string>{"C:\\QZ5\\setupqz.com", "/noe"}));
  expect_clean_end(pc, result);
}

// A stream whose prefixes form a loop ends the expansion with the codec's
// report; the file is named as not installed, and the run goes on.
TEST(InstallerFaults, DamagedPackedFileIsNamedAndTheRunGoesOn) {
  Layout layout;
  const Bytes damaged = {0x34, 0x12, 'L', 'O',  'O',  'P',  '.',  'T',  'X',  'T',  0,
                         0,    0,    0,   0,    0,    0,    0,    0,    12,   0,    0,
                         1,    1,    95,  0x09, 0x00, 0x0D, 0x3A, 0x72, 0x3C, 0x00, 0xD0};
  layout.a1 = {{"LOOP.QZ", damaged, STAMP}, {"Z.TXT", plain_noise(10, 7), STAMP}};
  layout.c = {EARLIER_SETUP};
  InstallerPc pc(layout);

  const RunResult result = pc.run({}, "<Enter><Enter>xky");

  EXPECT_EQ(messages_at_waits(result)[3], "Unable to Install LOOP.TXT!");
  EXPECT_EQ(messages_at_waits(result)[4], PROMPT_2);
  EXPECT_EQ(result.beeps, 3u);
  expect_installed(pc, "C:\\QZ5\\Z.TXT", plain_noise(10, 7), STAMP);
  expect_chained_to_earlier_setup(result);
  expect_clean_end(pc, result);
}

// Each unreadable file fails after DOS has given it a handle. If those
// channels were kept open, the table would be full after fifteen, and the
// packed files behind them would be copied unexpanded.
TEST(InstallerFaults, TwentyUnreadableFilesThenPackedOnes) {
  Layout layout;
  for (int i = 1; i <= 20; ++i) {
    const std::string name = "F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".DAT";
    layout.a1.push_back({name, plain_noise(100, static_cast<uint32_t>(i)), STAMP});
  }
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "P" + std::to_string(i);
    layout.a1.push_back(
        {name + ".PK",
         packed_file(name + ".TXT", STORED_STAMP, text_bytes("packed file " + name + " of QZ5")),
         STAMP});
  }
  InstallerPc pc(layout);
  for (int i = 1; i <= 20; ++i) {
    const std::string name = "F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".DAT";
    pc.machine().faults.fail_read_at(pc.medium('A') / name, 0);
  }

  const RunResult result = pc.run({}, "<Enter><Enter>x" + std::string(20, 'k') + "y");

  const auto messages = messages_at_waits(result);
  ASSERT_EQ(messages.size(), 24u);
  for (int i = 1; i <= 20; ++i) {
    const std::string name = "F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".DAT";
    EXPECT_EQ(messages[static_cast<size_t>(2 + i)], "Unable to Install " + name + "!");
  }
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "P" + std::to_string(i);
    expect_installed(pc, "C:\\QZ5\\" + name + ".TXT", text_bytes("packed file " + name + " of QZ5"),
                     STORED_STAMP);
    EXPECT_FALSE(pc.exists("C:\\QZ5\\" + name + ".PK"));
  }
  EXPECT_EQ(result.end, RunResult::End::returned);
  EXPECT_EQ(result.status, -1);
  expect_clean_end(pc, result);
}

Layout two_piece_layout() {
  Layout layout;
  layout.a1 = {{"BIG.DAT", plain_noise(40000, 8), STAMP},
               {"BIG.PK", packed_file("BIG.BIN", STORED_STAMP, noise_bytes(40000, 9)), STAMP}};
  layout.a2 = {{"SETUPQZ.COM", text_bytes("setup"), STAMP}};
  return layout;
}

// 128 KB leave less than the full work block free: the run takes the
// largest free block instead, and its smaller buffers move every file in
// several pieces.
TEST(InstallerFaults, SmallerWorkBlockWhenTheFullOneIsRefused) {
  Layout layout = two_piece_layout();
  layout.conventional_kb = 128;
  InstallerPc pc(layout);

  const RunResult result = pc.run({}, "<Enter><Enter>xy");

  expect_installed(pc, "C:\\QZ5\\BIG.DAT", plain_noise(40000, 8), STAMP);
  expect_installed(pc, "C:\\QZ5\\BIG.BIN", noise_bytes(40000, 9), STORED_STAMP);
  ASSERT_EQ(result.end, RunResult::End::chained);
  EXPECT_EQ(result.chain_attempts.back().args,
            (std::vector<std::string>{"C:\\QZ5\\setupqz.com", "/noe"}));
  expect_clean_end(pc, result);
  // The block went back before the chaining: all memory above the
  // program's own block is free again.
  std::vector<emu::DosMemory::Block> blocks;
  ASSERT_TRUE(pc.machine().dos_memory.walk(&blocks));
  for (size_t i = 1; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].owner, 0u);
}

struct MemoryFault {
  const char* name;
  unsigned conventional_kb;
  uint16_t error;  // of the allocation that fails
  unsigned after;  // allocations before it
};

void PrintTo(const MemoryFault& fault, std::ostream* out) {
  *out << fault.name;
}

class InstallerMemoryFault : public testing::TestWithParam<MemoryFault> {};

// Without a work block the run prints the memory error before it draws
// anything and ends with status 0.
TEST_P(InstallerMemoryFault, EndsWithTheMemoryError) {
  const MemoryFault& fault = GetParam();
  Layout layout = two_piece_layout();
  layout.conventional_kb = fault.conventional_kb;
  InstallerPc pc(layout);
  pc.machine().faults.fail_next(emu::Service::alloc, fault.error, fault.after);

  const RunResult result = pc.run({}, "<Enter><Enter>xy");

  EXPECT_EQ(result.end, RunResult::End::exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, MEMORY_ERROR);
  EXPECT_TRUE(result.screens.empty());
  EXPECT_TRUE(pc.machine().video.mode_requests().empty());
  EXPECT_TRUE(result.chain_attempts.empty());
  EXPECT_FALSE(pc.exists("C:\\QZ5"));
  EXPECT_EQ(result.diskettes_after, result.diskettes_before);
}

INSTANTIATE_TEST_SUITE_P(Requests, InstallerMemoryFault,
                         testing::Values(
                             // The full block is refused and so is the retry with the largest.
                             MemoryFault{"SecondRequestFailsToo", 128, 8, 1},
                             // DOS reports no free memory at all: there is nothing to retry with.
                             MemoryFault{"NoMemoryFree", 640, 8, 0},
                             // DOS's memory records are damaged.
                             MemoryFault{"MemoryRecordsDamaged", 640, 7, 0}),
                         [](const testing::TestParamInfo<MemoryFault>& row) {
                           return std::string(row.param.name);
                         });

TEST(InstallerFaults, SetupProgramThatCannotRun) {
  Layout layout;
  layout.a1 = {{"README.TXT", text_bytes("read me"), STAMP}};
  layout.a2 = {{"SETUPQZ.COM", text_bytes("not runnable"), STAMP},
               {"SETUPQZ.EXE", text_bytes("not runnable either"), STAMP}};
  InstallerPc pc(layout);

  const RunResult result =
      pc.run({}, "<Enter><Enter>xy", [](const emu::ChainRequest&) -> uint16_t { return 11; });

  EXPECT_EQ(result.end, RunResult::End::returned);
  EXPECT_EQ(result.status, -1);
  ASSERT_EQ(result.chain_attempts.size(), 2u);
  EXPECT_EQ(result.chain_attempts[0].args,
            (std::vector<std::string>{"C:\\QZ5\\setupqz.com", "/noe"}));
  EXPECT_EQ(result.chain_attempts[1].args,
            (std::vector<std::string>{"C:\\QZ5\\setupqz.exe", "/noe"}));
  expect_installed(pc, "C:\\QZ5\\README.TXT", text_bytes("read me"), STAMP);
  expect_clean_end(pc, result);
}

TEST(InstallerFaults, SetupProgramMissingAfterAnInstallation) {
  Layout layout;
  layout.a1 = {{"README.TXT", text_bytes("read me"), STAMP}};
  InstallerPc pc(layout);

  const RunResult result = pc.run({}, "<Enter><Enter>xy");

  EXPECT_EQ(result.end, RunResult::End::returned);
  EXPECT_EQ(result.status, -1);
  EXPECT_TRUE(result.chain_attempts.empty());
  expect_installed(pc, "C:\\QZ5\\README.TXT", text_bytes("read me"), STAMP);
  expect_clean_end(pc, result);
}

}  // namespace
}  // namespace qz5test
