// The headless front end on a real emulated machine.
#include <gtest/gtest.h>

#include "headless_front_end.h"
#include "key_script.h"
#include "machine.h"
#include "platform/pc.h"
#include "screen_file.h"
#include "support/temp_dir.h"

namespace {

// Each text cell is two bytes, the character and then its attribute, so only even offsets are
// written and the colours stay as they were. Row 1, column 0 is at (80 + 0) * 2 = 160. Text longer
// than the row would run on into the next.
void put_text(unsigned row, const char* text) {
  for (unsigned column = 0; text[column] != 0; ++column) {
    far_write8(0xB800, static_cast<uint16_t>((row * 80 + column) * 2),
               static_cast<uint8_t>(text[column]));
  }
}

TEST(Headless, TypesTheScriptAndWritesTheScreenAtEachWait) {
  qz5test::TempDir dir;
  emu::Machine machine({});
  machine.video.set_mode(3);
  frontend::HeadlessFrontEnd front_end(machine, "a<Enter>", dir / "screen.txt");
  put_text(0, "first \x01");
  EXPECT_EQ(machine.keyboard.wait_key(), 0x1E61);
  put_text(0, "second");
  uint16_t key = 0;
  // The buffer is empty here, so this test draws Enter from the script and the second screen is
  // written now, not at the wait below.
  ASSERT_TRUE(machine.keyboard.check_key(&key));  // a test gets the next key too
  EXPECT_EQ(key, 0x1C0D);
  EXPECT_EQ(machine.keyboard.wait_key(), 0x1C0D);  // already in the buffer: no wait
  put_text(1, "at the end");
  // Both keys of the script are used up, so this wait writes the third screen and then throws.
  EXPECT_THROW(machine.keyboard.wait_key(), emu::KeysExhausted);
  front_end.end();
  front_end.end();  // once only

  const auto screens = frontend::read_screen_file(dir / "screen.txt");
  ASSERT_EQ(screens.size(), 4u);  // two waits, the one that ran out, the end
  for (const auto& screen : screens) ASSERT_EQ(screen.size(), 25u);
  // Nine bytes: "first " takes six and the face, character 01h, takes three in UTF-8.
  EXPECT_EQ(screens[0][0].substr(0, 9), "first \u263A");
  EXPECT_EQ(screens[1][0].substr(0, 6), "second");
  EXPECT_EQ(screens[3][1].substr(0, 10), "at the end");
  EXPECT_EQ(screens[3][24], std::string(80, ' '));
}

TEST(Headless, ABadScriptOrScreenFileStopsBeforeTheRun) {
  qz5test::TempDir dir;
  emu::Machine machine({});
  EXPECT_THROW(frontend::HeadlessFrontEnd(machine, "<Nope>", std::nullopt),
               frontend::KeyScriptError);
  // The folder "missing" is never made, so the constructor itself throws, before a key is asked
  // for.
  EXPECT_THROW(frontend::HeadlessFrontEnd(machine, "x", dir / "missing" / "screen.txt"),
               std::runtime_error);
}

}  // namespace
