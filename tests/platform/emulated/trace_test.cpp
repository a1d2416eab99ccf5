// The trace of DOS and BIOS calls: one line per call, with its arguments
// and result; nothing at all unless asked for.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "machine.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace {

// Splits at line feeds and drops them. Empty text gives no lines at all, and a last line without a
// line feed would still count as one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Trace, WritesALinePerCallWithArgumentsAndResult) {
  qz5test::TempDir dir;
  qz5test::write_file(dir / "README.TXT", std::string("hi"));
  std::ostringstream out;
  emu::MachineConfig config;
  config.drives = {{'C', {dir.path()}}};
  config.trace = &out;
  emu::Machine machine(config);
  machine.program.set_echo(false);
  uint16_t handle = 0, moved = 0;
  // 43 bytes is the size of DOS's find record. The area is set before the search because find
  // first and find next leave their result there.
  uint8_t area[43] = {};
  dos_set_dta(area);
  ASSERT_EQ(dos_find_first("C:\\*.TXT", DOS_ATTR_HIDDEN), 0);
  EXPECT_EQ(dos_find_next(), DOS_ERR_NO_MORE_FILES);
  ASSERT_EQ(dos_open("C:\\README.TXT", DOS_ACCESS_READ, &handle), 0);
  // The file holds two bytes, so a read that asks for 100 succeeds with moved=2 rather than
  // failing.
  ASSERT_EQ(dos_read(handle, 0x3000, 0x10, 100, &moved), 0);
  EXPECT_EQ(dos_open("C:\\MISSING.TXT", DOS_ACCESS_READ, &handle), DOS_ERR_FILE_NOT_FOUND);
  machine.keyboard.push(0x1C0D);
  EXPECT_EQ(bios_key_wait(), 0x1C0D);
  bios_set_cursor_position(3, 7);
  // The whole list is compared, so a missing, extra or reordered line fails the test. Failed calls
  // are expected here too, with their error number in place of a result. The first open gives
  // handle 5 because DOS keeps 0 to 4 for the standard devices.
  EXPECT_EQ(lines_of(out.str()),
            (std::vector<std::string>{
                "int 21h/1Ah set transfer area: -> ok",
                "int 21h/4Eh find first: \"C:\\*.TXT\" attributes=02h -> ok README.TXT",
                "int 21h/4Fh find next: -> error 18",
                "int 21h/3Dh open: \"C:\\README.TXT\" access=00h -> handle=5",
                "int 21h/3Fh read: handle=5 to=3000h:0010h count=100 -> moved=2",
                "int 21h/3Dh open: \"C:\\MISSING.TXT\" access=00h -> error 2",
                "int 16h/00h wait for key: -> key=1C0Dh",
                "int 10h/02h set cursor: row=3 column=7 -> ok",
            }));
}

TEST(Trace, IsOffUnlessAsked) {
  emu::Machine machine({});
  EXPECT_EQ(machine.trace(), nullptr);
}

}  // namespace
