/*
 * Turns rectangles of rows and columns into video memory offsets and moves their cells between the
 * screen and a caller's buffer, or fills them with one value. Saving, restoring and clearing each
 * work out a geometry first, then pass it through a thin copy or fill wrapper to one shared cell
 * loop. The saved buffer carries its own rectangle and cursor position, so a restore needs nothing
 * else, but a save must have filled it first.
 */
#include "screen/region.h"

#include "platform/pc.h"
#include "screen/adapter.h"
#include "screen/output.h"

namespace {

constexpr uint8_t BLANK = 0x20;

enum class Move { from_screen, to_screen, fill };

// Moves or fills every cell of a rectangle, waiting for the retrace before
// each cell when the rectangles are synchronised.
void move_cells(Move move, uint16_t offset, uint16_t width, uint16_t height, uint8_t* buffer,
                uint16_t fill) {
  uint16_t segment = scr_detect();
  bool synchronised = scr_rects_synchronised();
  bool interrupts_off = false;
  for (uint16_t row = 0; row < height; ++row) {
    for (uint16_t column = 0; column < width; ++column) {
      // Computed in 32 bits so that a large rectangle cannot wrap past 65535 back into the page
      // and pass the check below. Row 25, column 80 starts at 3998 and ends at 4000, the last cell
      // accepted.
      uint32_t screen = offset + static_cast<uint32_t>(row) * SCR_ROW_BYTES + column * 2u;
      if (screen + 2 > SCR_PAGE_BYTES) continue;
      uint32_t index = (static_cast<uint32_t>(row) * width + column) * 2u;
      if (synchronised) {
        // Switched off only at the first cell really moved, so an empty or wholly off-page
        // rectangle never touches the interrupt state.
        if (!interrupts_off) cpu_disable_interrupts();
        interrupts_off = true;
        scr_wait_retrace();
      }
      auto at = static_cast<uint16_t>(screen);
      if (move == Move::from_screen) {
        uint16_t value = far_read16(segment, at);
        buffer[index] = static_cast<uint8_t>(value);
        buffer[index + 1] = static_cast<uint8_t>(value >> 8);
      } else if (move == Move::to_screen) {
        far_write16(segment, at, static_cast<uint16_t>(buffer[index] | (buffer[index + 1] << 8)));
      } else {
        far_write16(segment, at, fill);
      }
    }
  }
  if (interrupts_off) cpu_enable_interrupts();
}

}  // namespace

RectGeometry scr_rect_geometry(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right) {
  // Only the low bytes count, as in the save header, so saving and restoring work out the same
  // rectangle.
  auto top_row = static_cast<uint8_t>(top);
  auto bottom_row = static_cast<uint8_t>(bottom);
  auto left_col = static_cast<uint8_t>(left);
  auto right_col = static_cast<uint8_t>(right);
  RectGeometry geometry{};
  geometry.offset = static_cast<uint16_t>((top_row - 1) * SCR_ROW_BYTES + (left_col - 1) * 2);
  // Otherwise width and height keep the zeros of the initialiser, and the cell loop does not run.
  if (bottom_row >= top_row && right_col >= left_col) {
    geometry.width = static_cast<uint16_t>(right_col - left_col + 1);
    geometry.height = static_cast<uint16_t>(bottom_row - top_row + 1);
  }
  return geometry;
}

void scr_copy_from_screen(uint16_t offset, uint16_t width, uint16_t height, uint8_t* buffer) {
  move_cells(Move::from_screen, offset, width, height, buffer, 0);
}

void scr_copy_to_screen(uint16_t offset, uint16_t width, uint16_t height, const uint8_t* buffer) {
  // The buffer is only read on this path.
  move_cells(Move::to_screen, offset, width, height, const_cast<uint8_t*>(buffer), 0);
}

void scr_fill_cells(uint16_t offset, uint16_t width, uint16_t height, uint16_t cell) {
  move_cells(Move::fill, offset, width, height, nullptr, cell);
}

void scr_save_region(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right, uint8_t* save) {
  save[0] = static_cast<uint8_t>(top);
  save[1] = static_cast<uint8_t>(bottom);
  save[2] = static_cast<uint8_t>(left);
  save[3] = static_cast<uint8_t>(right);
  save[4] = 0;
  uint8_t row = 0;
  uint8_t column = 0;
  bios_get_cursor_position(&row, &column);
  save[5] = column;
  save[6] = row;
  scr_detect();
  RectGeometry geometry = scr_rect_geometry(top, bottom, left, right);
  scr_copy_from_screen(geometry.offset, geometry.width, geometry.height,
                       save + REGION_HEADER_BYTES);
}

void scr_restore_region(const uint8_t* save) {
  bios_set_cursor_position(save[6], save[5]);
  RectGeometry geometry = scr_rect_geometry(save[0], save[1], save[2], save[3]);
  scr_detect();
  scr_copy_to_screen(geometry.offset, geometry.width, geometry.height, save + REGION_HEADER_BYTES);
}

void scr_clear_region(const uint8_t* rect) {
  scr_detect();
  RectGeometry geometry = scr_rect_geometry(rect[0], rect[1], rect[2], rect[3]);
  // The character goes in the low byte and the attribute in the high byte, the same order the
  // copies use.
  uint16_t blank = static_cast<uint16_t>(BLANK | (scr_map_colour('N') << 8));
  scr_fill_cells(geometry.offset, geometry.width, geometry.height, blank);
}
