/*
 * Checks the emulated video BIOS from both sides: the tests call the bios_ and far_ functions a
 * program would use, then look at the result in emulated memory or through machine.video. Those
 * calls name no machine and act on the emu::Machine alive in the test, so it is built before the
 * first of them. Tests that depend on the adapter choose it through with_adapter; the others run
 * on the default, EGA. The last test needs no machine and checks the code page 437 conversions
 * alone.
 */
#include <gtest/gtest.h>

#include "bios/cp437.h"
#include "machine.h"
#include "platform/pc.h"

namespace {

emu::MachineConfig with_adapter(emu::Adapter adapter) {
  emu::MachineConfig config;
  config.adapter = adapter;
  return config;
}

// What a program can read to tell the adapters apart: bits 4 and 5 of the equipment byte, the CRT
// controller's port, the letters IBM in the ROM at C000:001E, the mode and the screen segment.
struct AdapterSetup {
  emu::Adapter adapter;
  uint8_t equipment_video_bits;
  uint16_t crtc_base;
  bool signature;
  uint8_t initial_mode;
  uint16_t segment;
};

}  // namespace

TEST(BiosVideo, DataAreaAndRomDescribeTheConfiguredAdapter) {
  const AdapterSetup setups[] = {
      {emu::Adapter::mono, 0x30, 0x3B4, false, 7, 0xB000},
      {emu::Adapter::cga, 0x20, 0x3D4, false, 3, 0xB800},
      {emu::Adapter::ega, 0x20, 0x3D4, true, 3, 0xB800},
  };
  for (const AdapterSetup& setup : setups) {
    emu::Machine machine(with_adapter(setup.adapter));
    SCOPED_TRACE(static_cast<int>(setup.adapter));
    EXPECT_EQ(far_read8(0x40, 0x10) & 0x30, setup.equipment_video_bits);
    EXPECT_EQ(far_read16(0x40, 0x63), setup.crtc_base);
    bool signed_rom = far_read8(0xC000, 0x1E) == 'I' && far_read8(0xC000, 0x1F) == 'B' &&
                      far_read8(0xC000, 0x20) == 'M';
    EXPECT_EQ(signed_rom, setup.signature);
    EXPECT_EQ(far_read8(0x40, 0x49), setup.initial_mode);
    EXPECT_EQ(machine.video.active_segment(), setup.segment);
    EXPECT_EQ(machine.video.adapter(), setup.adapter);
  }
  emu::Machine ega({});
  EXPECT_EQ(ega.video.adapter(), emu::Adapter::ega);  // the default
}

TEST(BiosVideo, SetModeClearsTheScreenAndHomesTheCursor) {
  emu::Machine machine(with_adapter(emu::Adapter::cga));
  far_write16(0xB800, 0, 0x4F41);
  // The last of the 80 * 25 cells: 1999 * 2 = 3998. Both ends of the page must come back as 0720h,
  // a blank with attribute 07h.
  far_write16(0xB800, 3998, 0x4F42);
  bios_set_cursor_position(10, 20);
  bios_set_video_mode(2);
  EXPECT_EQ(machine.video.mode(), 2);
  EXPECT_EQ(far_read16(0xB800, 0), 0x0720);
  EXPECT_EQ(far_read16(0xB800, 3998), 0x0720);
  emu::CursorState cursor = machine.video.cursor();
  EXPECT_EQ(cursor.row, 0);
  EXPECT_EQ(cursor.column, 0);
  EXPECT_EQ(cursor.start, 6);
  EXPECT_EQ(cursor.end, 7);
  EXPECT_FALSE(cursor.hidden);
  EXPECT_EQ(machine.ports.colour_select(), 0x30);  // the BIOS's text palette
  EXPECT_EQ(machine.video.mode_requests(), (std::vector<uint8_t>{2}));
}

TEST(BiosVideo, MonoAdapterAlwaysRunsModeSevenAtB000) {
  emu::Machine machine(with_adapter(emu::Adapter::mono));
  far_write16(0xB000, 0, 0x0F41);
  bios_set_video_mode(2);
  EXPECT_EQ(machine.video.mode(), 7);
  EXPECT_EQ(machine.video.active_segment(), 0xB000);
  EXPECT_EQ(far_read16(0xB000, 0), 0x0720);
  EXPECT_EQ(machine.video.cursor().start, 11);
  EXPECT_EQ(machine.video.cursor().end, 12);
  EXPECT_EQ(machine.video.mode_requests(), (std::vector<uint8_t>{2}));
}

TEST(BiosVideo, UnsupportedModeChangesNothing) {
  emu::Machine machine({});
  far_write16(0xB800, 0, 0x1E41);
  bios_set_video_mode(0x13);
  EXPECT_EQ(machine.video.mode(), 3);
  EXPECT_EQ(far_read16(0xB800, 0), 0x1E41);
}

TEST(BiosVideo, CursorLivesInTheDataArea) {
  emu::Machine machine({});
  bios_set_cursor_position(24, 79);
  EXPECT_EQ(far_read8(0x40, 0x50), 79);
  EXPECT_EQ(far_read8(0x40, 0x51), 24);
  uint8_t row = 0;
  uint8_t column = 0;
  // Changes the position behind the BIOS's back; the call below must report it, so no second copy
  // may be kept elsewhere.
  far_write8(0x40, 0x50, 5);
  far_write8(0x40, 0x51, 7);
  bios_get_cursor_position(&row, &column);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(column, 5);
  bios_set_cursor_type(12, 13);
  EXPECT_EQ(far_read8(0x40, 0x60), 13);  // end line
  EXPECT_EQ(far_read8(0x40, 0x61), 12);  // start line
  bios_set_cursor_position_unguarded(1, 2);
  ASSERT_GE(machine.video.calls().size(), 2u);
  EXPECT_FALSE(machine.video.calls().back().guarded);
  EXPECT_TRUE(machine.video.calls().front().guarded);
}

TEST(BiosVideo, CursorHiddenByStartLineSixteenOrBitFive) {
  emu::Machine machine({});
  const std::pair<uint8_t, bool> starts[] = {{15, false}, {16, true}, {0x20, true}, {0x26, true}};
  for (auto [start, hidden] : starts) {
    bios_set_cursor_type(start, 7);
    EXPECT_EQ(machine.video.cursor().hidden, hidden) << int(start);
  }
}

TEST(BiosVideo, ScreenAsTextConvertsCodePage437AndShowsAttributes) {
  emu::Machine machine({});
  const uint8_t cells[] = {0xC9, 0xCD, 'A', 0x00, 0xB2, 0x82, 0x01};
  for (uint16_t i = 0; i < sizeof cells; ++i) {
    // Row 1 begins at 80 * 2 = 160. The attribute goes in the high byte and differs for each cell:
    // the A at column 2 is stored as 7241h.
    far_write16(0xB800, static_cast<uint16_t>(160 + i * 2),
                static_cast<uint16_t>(cells[i] | (0x70 + i) << 8));
  }
  std::string row = machine.video.row_text(1);
  const std::string shown = "╔═A ▓é☺";
  EXPECT_EQ(row.substr(0, shown.size()), shown);
  EXPECT_EQ(machine.video.row_attrs(1).substr(0, 16), "7071727374757607");
  EXPECT_EQ(machine.video.screen_text().size(), 25u);
  EXPECT_EQ(machine.video.screen_text()[1], row);
  std::string blank_attrs;
  for (int i = 0; i < 80; ++i) blank_attrs += "07";
  EXPECT_EQ(machine.video.screen_attrs()[0], blank_attrs);
  EXPECT_EQ(machine.video.char_at(1, 2), 'A');
  EXPECT_EQ(machine.video.attr_at(1, 2), 0x72);
  // The literal is split because \xCDA would read as one escape, and the length is given because a
  // zero byte lies inside it.
  EXPECT_EQ(machine.video.row_chars(1, 1, 4), std::string("\xCD" "A\0\xB2", 4));  // bytes only
  EXPECT_EQ(machine.video.row_chars(1, 7, 79), std::string(73, ' '));
}

TEST(Cp437, RoundTripsEveryGlyphButNul) {
  // Starts at 1, since byte 0 is shown as a space and a space converts back to 20h.
  for (unsigned byte = 1; byte < 256; ++byte) {
    char32_t glyph = emu::cp437_to_unicode(static_cast<uint8_t>(byte));
    EXPECT_EQ(emu::unicode_to_cp437(glyph), byte) << byte;
  }
  EXPECT_EQ(emu::cp437_to_unicode(0), U' ');
  EXPECT_EQ(emu::unicode_to_cp437(U'€'), 0);
  EXPECT_EQ(emu::cp437_to_utf8("\xDA\xC4\xBF"), "┌─┐");
}
