#include "screen/adapter.h"

#include <gtest/gtest.h>

#include "screen/draw.h"
#include "screen/output.h"
#include "screen/region.h"
#include "screen_support.h"

namespace {

struct AdapterCase {
  const char* name;
  emu::Adapter adapter;
  uint16_t kind;
  uint16_t segment;
  uint16_t status_port;
  uint16_t no_retrace_wait;
  uint16_t colour_table;
  uint8_t mode;
  uint8_t border;  // the colour-select register after setup
};

// A case is named, and printed, by its name alone.
void PrintTo(const AdapterCase& adapter, std::ostream* out) {
  *out << adapter.name;
}

const AdapterCase adapter_cases[] = {
    {"mono", emu::Adapter::mono, ADAPTER_MONO, 0xB000, 0, 0xFFFF, 0, 2, 0x00},
    {"cga", emu::Adapter::cga, ADAPTER_CGA, 0xB800, 0x3DA, 0, 0xFFFF, 3, 0x01},
    {"ega", emu::Adapter::ega, ADAPTER_EGA, 0xB800, 0x3DA, 0xFFFF, 0xFFFF, 3, 0x30},
};

class EachAdapter : public testing::TestWithParam<AdapterCase> {};

}  // namespace

TEST_P(EachAdapter, FirstOutputDetectsAndSetsUp) {
  const AdapterCase& expected = GetParam();
  emu::Machine machine(qz5test::adapter_config(expected.adapter));
  EXPECT_EQ(scr_state.screen_segment, 0);
  scr_write(1, 1, 'N', "x");
  EXPECT_EQ(scr_state.kind, expected.kind);
  EXPECT_EQ(scr_state.screen_segment, expected.segment);
  EXPECT_EQ(scr_state.status_port, expected.status_port);
  EXPECT_EQ(scr_state.no_retrace_wait, expected.no_retrace_wait);
  EXPECT_EQ(scr_state.colour_table, expected.colour_table);
  EXPECT_EQ(scr_state.mode, expected.mode);
  EXPECT_EQ(scr_state.setup_started, 0xFFFF);
  EXPECT_EQ(machine.video.mode_requests(), (std::vector<uint8_t>{expected.mode}));
  EXPECT_EQ(machine.ports.colour_select(), expected.border);
  // The character went where the display shows it, in N of the table in force.
  EXPECT_EQ(machine.video.active_segment(), expected.segment);
  EXPECT_EQ(qz5test::cells_text(machine, 1, 1, 1), "x");
  EXPECT_EQ(qz5test::attr_at(machine, 1, 1), expected.colour_table ? 0x47 : 0x07);
}

TEST_P(EachAdapter, LaterOutputNeitherDetectsNorSetsTheModeAgain) {
  emu::Machine machine(qz5test::adapter_config(GetParam().adapter));
  scr_write(1, 1, 'N', "first");
  far_write8(0x40, 0x10, 0x30);  // a later change of the equipment byte goes unseen
  scr_write(2, 1, 'N', "second");
  uint8_t save[7 + 2];
  scr_save_region(3, 3, 1, 1, save);
  scr_clear();
  EXPECT_EQ(machine.video.mode_requests().size(), 1u);
  EXPECT_EQ(scr_state.kind, GetParam().kind);
  EXPECT_EQ(scr_detect(), GetParam().segment);
}

// Retrace waits: two status reads each. Only a CGA waits, one wait per cell
// for put_chars and for the rectangles, none for clear_screen; interrupts are
// on again after every synchronised write.
TEST_P(EachAdapter, RetraceWaitsOnlyOnACga) {
  emu::Machine machine(qz5test::adapter_config(GetParam().adapter));
  bool cga = GetParam().adapter == emu::Adapter::cga;
  scr_detect();
  uint64_t reads = machine.ports.status_reads();

  scr_output.put_chars(0, 0, 'N', "abcde", 5);
  EXPECT_EQ(machine.ports.status_reads() - reads, cga ? 10u : 0u);
  EXPECT_EQ(machine.ports.cli_count(), cga ? 5u : 0u);
  EXPECT_EQ(machine.ports.sti_count(), machine.ports.cli_count());
  EXPECT_TRUE(machine.ports.interrupts_enabled());

  reads = machine.ports.status_reads();
  scr_clear();
  EXPECT_EQ(machine.ports.status_reads(), reads);

  uint8_t save[7 + 2 * 6];
  scr_save_region(2, 3, 4, 6, save);
  scr_clear_region(save);
  scr_restore_region(save);
  EXPECT_EQ(machine.ports.status_reads() - reads, cga ? 3u * 12u : 0u);
  // One cli and one sti around each whole rectangle.
  EXPECT_EQ(machine.ports.cli_count(), cga ? 8u : 0u);
  EXPECT_EQ(machine.ports.sti_count(), machine.ports.cli_count());
  EXPECT_TRUE(machine.ports.interrupts_enabled());
}

INSTANTIATE_TEST_SUITE_P(Adapters, EachAdapter, testing::ValuesIn(adapter_cases),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(OutputVector, HoldsTheDefaultsBeforeSetupAndClearDetects) {
  emu::Machine machine(qz5test::adapter_config(emu::Adapter::cga));
  EXPECT_EQ(scr_output.put_chars, &scr_put_chars);
  EXPECT_EQ(scr_output.clear_screen, &scr_clear_screen);
  EXPECT_EQ(scr_output.put_attrs, &scr_put_attrs);
  EXPECT_EQ(scr_output.draw_cursor, &scr_draw_cursor);
  far_write16(0xB800, 0, 0x1E41);
  scr_clear();  // the first output may be a clear: it detects and sets up too
  EXPECT_EQ(scr_state.kind, ADAPTER_CGA);
  EXPECT_EQ(machine.video.mode_requests(), (std::vector<uint8_t>{3}));
  EXPECT_EQ(far_read16(0xB800, 0), 0x4720);
}

TEST(OutputVector, ARoutinePutIntoASlotCarriesAllDrawing) {
  emu::Machine machine({});
  static std::string seen;
  scr_output.put_chars = [](uint16_t row, uint16_t column, uint16_t, const char* text,
                            uint16_t count) {
    seen +=
        std::to_string(row) + "," + std::to_string(column) + ":" + std::string(text, count) + ";";
  };
  scr_write(2, 79, 'N', "abcd");
  EXPECT_EQ(seen, "1,78:ab;2,0:cd;");
  // Setup puts the defaults back.
  scr_detect();
  EXPECT_EQ(scr_output.put_chars, &scr_put_chars);
}

TEST(Detection, EquipmentByteDecidesMonoWhateverItsOtherBits) {
  emu::Machine machine(qz5test::adapter_config(emu::Adapter::ega));
  far_write8(0x40, 0x10, 0xFF);  // bits 4 and 5 both set: monochrome
  scr_detect();
  EXPECT_EQ(scr_state.kind, ADAPTER_MONO);
  EXPECT_EQ(scr_state.screen_segment, 0xB000);
}

TEST(Detection, ColourAdapterWithoutTheFullSignatureIsACga) {
  emu::Machine machine(qz5test::adapter_config(emu::Adapter::ega));
  far_write8(0xC000, 0x20, 'N');   // "IBN"
  far_write16(0x40, 0x63, 0x3B4);  // and the status port follows the CRTC base
  scr_detect();
  EXPECT_EQ(scr_state.kind, ADAPTER_CGA);
  EXPECT_EQ(scr_state.status_port, 0x3BA);
  EXPECT_EQ(scr_state.no_retrace_wait, 0);
  EXPECT_EQ(machine.ports.colour_select(), SCR_CGA_BORDER);
}
