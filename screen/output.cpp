/*
 * Writes characters and attributes straight into video memory and maps colour letters to
 * attributes. The default slot routines that write call scr_detect first, since it may still have
 * to find the adapter and set the mode; the segment, the attribute table and the waiting rule are
 * valid only after that. Character and attribute writes are clipped to the page before their loops
 * start.
 */
#include "screen/output.h"

#include "platform/pc.h"
#include "screen/adapter.h"

const char scr_colour_letters[8] = {'N', 'R', 'H', 'B', 'U', 'I', 'S', 'T'};
// Both tables follow the order of scr_colour_letters, and entry 0 also serves unknown letters.
uint8_t scr_colour_attrs[8] = {0x47, 0x71, 0x4F, 0xCE, 0x07, 0x8F, 0xF0, 0xF8};
uint8_t scr_mono_attrs[8] = {0x07, 0x70, 0x0F, 0x87, 0x01, 0x8F, 0xF0, 0xF8};

namespace {

constexpr uint8_t LETTER_MASK = 0x5F;
constexpr uint8_t BLANK = 0x20;

uint16_t cell_value(uint8_t character, uint8_t attribute) {
  // The character takes the low byte, which is stored first: 'A' in attribute 0x07 is 0x0741.
  return static_cast<uint16_t>(character | (attribute << 8));
}

// How many of count cells from the linear cell index first lie on the page.
uint16_t cells_on_page(uint32_t first, uint16_t count) {
  if (first >= SCR_CELLS) return 0;
  // From cell 1995 there is room for 5, so a count of 10 is cut to 5.
  uint32_t room = SCR_CELLS - first;
  return static_cast<uint16_t>(count < room ? count : room);
}

uint32_t linear_cell(uint16_t row, uint16_t column) {
  return static_cast<uint32_t>(row) * SCR_COLUMNS + column;
}

}  // namespace

uint8_t scr_map_colour(uint16_t letter) {
  const uint8_t* table = scr_state.colour_table != 0 ? scr_colour_attrs : scr_mono_attrs;
  uint8_t key = static_cast<uint8_t>(letter) & LETTER_MASK;
  for (uint8_t i = 0; i < 8; ++i) {
    if (static_cast<uint8_t>(scr_colour_letters[i]) == key) return table[i];
  }
  return table[0];
}

uint16_t scr_cell_offset(uint16_t row, uint16_t column) {
  return static_cast<uint16_t>(row * SCR_ROW_BYTES + column * 2);
}

void scr_clear() {
  scr_output.clear_screen();
}

void scr_wait_retrace() {
  // Lets a retrace already under way run out, so that the second loop catches the start of a new
  // one and not the tail of the old.
  while ((port_in(scr_state.status_port) & 0x01) != 0) {
  }
  while ((port_in(scr_state.status_port) & 0x01) == 0) {
  }
}

bool scr_chars_synchronised() {
  return scr_state.kind == ADAPTER_CGA && scr_state.no_retrace_wait == 0;
}

bool scr_rects_synchronised() {
  return scr_state.no_retrace_wait == 0 && scr_state.status_port != 0;
}

void scr_put_chars(uint16_t row, uint16_t column, uint16_t colour, const char* text,
                   uint16_t count) {
  uint16_t segment = scr_detect();
  // Must follow scr_detect, which decides whether the colour table is in force.
  uint8_t attribute = scr_map_colour(colour);
  uint32_t first = linear_cell(row, column);
  uint16_t cells = cells_on_page(first, count);
  bool synchronised = scr_chars_synchronised();
  for (uint16_t i = 0; i < cells; ++i) {
    uint16_t offset = static_cast<uint16_t>((first + i) * 2);
    uint16_t value = cell_value(static_cast<uint8_t>(text[i]), attribute);
    if (synchronised) {
      // With interrupts off, no handler can use up the retrace between its detected start and the
      // write.
      cpu_disable_interrupts();
      scr_wait_retrace();
      far_write16(segment, offset, value);
      cpu_enable_interrupts();
    } else {
      far_write16(segment, offset, value);
    }
  }
}

void scr_clear_screen() {
  uint16_t segment = scr_detect();
  uint16_t blank = cell_value(BLANK, scr_map_colour('N'));
  for (uint16_t offset = 0; offset < SCR_PAGE_BYTES; offset += 2) {
    far_write16(segment, offset, blank);
  }
}

void scr_put_attrs(uint16_t row, uint16_t column, uint8_t attribute, uint16_t count) {
  uint16_t segment = scr_detect();
  uint32_t first = linear_cell(row, column);
  uint16_t cells = cells_on_page(first, count);
  bool synchronised = scr_chars_synchronised();
  for (uint16_t i = 0; i < cells; ++i) {
    // The odd byte of a cell is its attribute, so the character stays as it is.
    uint16_t offset = static_cast<uint16_t>((first + i) * 2 + 1);
    if (synchronised) {
      cpu_disable_interrupts();
      scr_wait_retrace();
      far_write8(segment, offset, attribute);
      cpu_enable_interrupts();
    } else {
      far_write8(segment, offset, attribute);
    }
  }
}

void scr_draw_cursor() {}
