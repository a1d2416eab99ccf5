// Saving, clearing and restoring rectangles of the screen, cells and cursor.
//
// Rows 1 to 25 and columns 1 to 80. A rectangle with bottom above top or
// right left of left is empty: nothing is moved. Cells that would lie beyond
// the 2000th of the page are skipped on the screen side (their place in the
// buffer is left alone). On a CGA every cell waits for the retrace, with
// interrupts off from the first cell to the last.
#pragma once

#include <cstdint>

struct ScreenRect {
  uint8_t top;
  uint8_t bottom;
  uint8_t left;
  uint8_t right;
};

// A caller's buffer of REGION_HEADER_BYTES + 2 x width x height bytes, laid
// out as below without gaps. It begins with its ScreenRect, so the same
// buffer can be passed to scr_clear_region.
struct RegionSave {
  ScreenRect rect;
  uint8_t page;           // always 0
  uint8_t cursor_column;  // from 0, as the BIOS reports it
  uint8_t cursor_row;     // from 0
  uint8_t cells[1];       // 2 x width x height bytes: character, attribute
};
constexpr uint16_t REGION_HEADER_BYTES = 7;
static_assert(sizeof(ScreenRect) == 4);

struct RectGeometry {
  uint16_t offset;  // byte offset of the top-left cell in video memory
  uint16_t width;
  uint16_t height;
};

void scr_save_region(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right, uint8_t* save);
void scr_restore_region(const uint8_t* save);
// Blanks in colour letter N's attribute; the cursor stays.
void scr_clear_region(const uint8_t* rect);
RectGeometry scr_rect_geometry(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right);

// width cells in each of height rows from the offset on: 160 bytes apart on
// the screen, contiguous in the buffer.
void scr_copy_from_screen(uint16_t offset, uint16_t width, uint16_t height, uint8_t* buffer);
void scr_copy_to_screen(uint16_t offset, uint16_t width, uint16_t height, const uint8_t* buffer);
void scr_fill_cells(uint16_t offset, uint16_t width, uint16_t height, uint16_t cell);
