// How one diskette's files are taken when opening them fails: a file whose
// input channel cannot be opened is named as not installed, never copied
// as it is.
#include <gtest/gtest.h>

#include "dosfile/channel.h"
#include "fixture.h"

namespace qz5test {
namespace {

const Stamp STAMP = {1994, 4, 5, 6, 7, 8};
const Stamp STORED_STAMP = {2010, 10, 11, 12, 13, 14};

struct OpeningFault {
  const char* name;
  emu::Service service;  // fails once, the first time the run calls it
  uint16_t error;
};

void PrintTo(const OpeningFault& fault, std::ostream* out) {
  *out << fault.name;
}

class InstallerDisketteOpening : public testing::TestWithParam<OpeningFault> {};

// The open of a packed file's input channel fails once: DOS refuses it, or
// the seek that measures the file or the first read fails (the
// installation run's fuzz target found all three). The file used to count
// as plain, and the copy that followed read it whole, so the packed file
// was installed unexpanded under its diskette name with no message.
TEST_P(InstallerDisketteOpening, FileThatCannotBeOpenedIsNamedNotCopied) {
  Layout layout;
  layout.a1 = {{"A.PK", packed_file("A.BIN", STORED_STAMP, text_bytes("packed content")), STAMP},
               {"B.TXT", text_bytes("plain content"), STAMP}};
  layout.a2 = {{"SETUPQZ.COM", text_bytes("setup"), STAMP}};
  InstallerPc pc(layout);
  pc.machine().faults.fail_next(GetParam().service, GetParam().error);

  const RunResult result = pc.run({}, "<Enter><Enter>xky");

  ASSERT_EQ(result.screens.size(), 5u);
  EXPECT_EQ(message_row(result.screens[3]), "Unable to Install A.PK!");
  EXPECT_EQ(message_row(result.screens[4]), "Insert QZ5 Diskette #2 in Drive A: and hit a key.");
  EXPECT_FALSE(pc.exists("C:\\QZ5\\A.PK"));
  EXPECT_FALSE(pc.exists("C:\\QZ5\\A.BIN"));
  const auto plain = pc.find("C:\\QZ5\\B.TXT");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->bytes, text_bytes("plain content"));
  EXPECT_EQ(result.end, RunResult::End::chained);
  EXPECT_EQ(result.diskettes_after, result.diskettes_before);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_EQ(channel_open_count, 0u);
  EXPECT_EQ(pc.machine().files.open_file_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, InstallerDisketteOpening,
                         testing::Values(OpeningFault{"OpenRefused", emu::Service::open, 4},
                                         OpeningFault{"MeasuringSeek", emu::Service::seek, 30},
                                         OpeningFault{"FirstRead", emu::Service::read, 30}),
                         [](const testing::TestParamInfo<OpeningFault>& fault) {
                           return std::string(fault.param.name);
                         });

}  // namespace
}  // namespace qz5test
