/*
 * Finds the display adapter from the BIOS data area and the video ROM, sets the text mode, and
 * holds the shared screen state and routine slots. In scr_detect, detection fills in the adapter
 * kind before scr_setup runs, because the mode and the border depend on it.
 */
#include "screen/adapter.h"

#include "platform/pc.h"
#include "screen/output.h"

ScreenState scr_state = {0, 0, 0, 0, 0, 0, 0};

OutputVector scr_output = {scr_put_chars, scr_clear_screen, scr_put_attrs, scr_draw_cursor};

namespace {

constexpr uint16_t ALL_ONES = 0xFFFF;
constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr uint16_t EQUIPMENT_OFFSET = 0x0010;
constexpr uint16_t CRTC_BASE_OFFSET = 0x0063;
constexpr uint16_t VIDEO_ROM_SEGMENT = 0xC000;
constexpr uint16_t ROM_SIGNATURE_OFFSET = 0x001E;
constexpr uint8_t EQUIPMENT_VIDEO_BITS = 0x30;
constexpr uint8_t EQUIPMENT_MONO = 0x30;
constexpr uint16_t CGA_COLOUR_SELECT = 0x3D9;

bool video_rom_signed() {
  return far_read8(VIDEO_ROM_SEGMENT, ROM_SIGNATURE_OFFSET) == 'I' &&
         far_read8(VIDEO_ROM_SEGMENT, ROM_SIGNATURE_OFFSET + 1) == 'B' &&
         far_read8(VIDEO_ROM_SEGMENT, ROM_SIGNATURE_OFFSET + 2) == 'M';
}

void detect_adapter() {
  // Both video bits set mean monochrome: an equipment byte of 0x7D masks to 0x30.
  uint8_t video_bits = far_read8(BIOS_DATA_SEGMENT, EQUIPMENT_OFFSET) & EQUIPMENT_VIDEO_BITS;
  if (video_bits == EQUIPMENT_MONO) {
    scr_state.screen_segment = SCR_MONO_SEGMENT;
    scr_state.status_port = 0;
    scr_state.colour_table = 0;
    scr_state.no_retrace_wait = ALL_ONES;
    scr_state.kind = ADAPTER_MONO;
    return;
  }
  scr_state.screen_segment = SCR_COLOUR_SEGMENT;
  // The status register lies 6 above the CRTC base port that the BIOS records: 3D4h gives 3DAh.
  scr_state.status_port =
      static_cast<uint16_t>(far_read16(BIOS_DATA_SEGMENT, CRTC_BASE_OFFSET) + 6);
  scr_state.colour_table = ALL_ONES;
  if (video_rom_signed()) {
    scr_state.kind = ADAPTER_EGA;
    scr_state.no_retrace_wait = ALL_ONES;
  } else {
    // no_retrace_wait keeps its initial 0 here, so character writes on a CGA wait.
    scr_state.kind = ADAPTER_CGA;
  }
}

}  // namespace

uint16_t scr_detect() {
  // A nonzero segment marks detection as done, which makes later calls cheap.
  if (scr_state.screen_segment == 0) {
    detect_adapter();
    if (scr_state.setup_started == 0) scr_setup();
  }
  return scr_state.screen_segment;
}

void scr_setup() {
  scr_state.setup_started = ALL_ONES;
  scr_state.mode = 2;
  scr_output = {scr_put_chars, scr_clear_screen, scr_put_attrs, scr_draw_cursor};
  if (scr_state.kind != ADAPTER_MONO) {
    scr_state.mode = 3;
    scr_state.screen_segment = SCR_COLOUR_SEGMENT;
  }
  bios_set_video_mode(scr_state.mode);
  scr_set_border();
}

void scr_set_border() {
  if (scr_state.kind == ADAPTER_CGA) port_out(CGA_COLOUR_SELECT, SCR_CGA_BORDER);
}
