// Saving, clearing and restoring rectangles of the screen.
#pragma once

#include <cstdint>

struct ScreenRect {
  uint8_t top;
  uint8_t bottom;
  uint8_t left;
  uint8_t right;
};

// A caller's buffer of 7 + 2 x width x height bytes, laid out as below.
struct RegionSave {
  ScreenRect rect;
  uint8_t page;
  uint8_t cursor_column;
  uint8_t cursor_row;
  uint8_t cells[1];  // 2 x width x height bytes in the caller's buffer
};

struct RectGeometry {
  uint16_t offset;
  uint16_t width;
  uint16_t height;
};

void scr_save_region(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right,
                     uint8_t* save);
void scr_restore_region(const uint8_t* save);
void scr_clear_region(const uint8_t* rect);
RectGeometry scr_rect_geometry(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right);
void scr_copy_from_screen(uint16_t offset, uint16_t width, uint16_t height, uint8_t* buffer);
void scr_copy_to_screen(uint16_t offset, uint16_t width, uint16_t height, const uint8_t* buffer);
void scr_fill_cells(uint16_t offset, uint16_t width, uint16_t height, uint16_t cell);
