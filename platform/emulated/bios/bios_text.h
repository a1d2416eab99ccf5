// Text output of the video BIOS on the active page 0: scrolling a window,
// writing characters with or without their attribute, and the teletype that
// DOS's console writes through. Positions count from 0, as the BIOS does.
#pragma once

#include <cstdint>

namespace emu {

class Machine;

struct TextWindow {
  uint8_t top, left, bottom, right;  // inclusive; clipped to the screen
};

// int 10h/06h and 07h: moves the window's rows up (or down) by `lines`,
// filling the rows it opens with blanks in `attribute`; 0 lines blanks the
// whole window.
void bios_scroll(Machine& machine, TextWindow window, uint8_t lines, bool up, uint8_t attribute);
// int 10h/09h and 0Ah: `count` copies of the character from the cursor on,
// the cursor staying; keep_attribute leaves the cells' attributes.
void bios_write_cells(Machine& machine, uint8_t character, uint8_t attribute, uint16_t count,
                      bool keep_attribute);
// int 10h/08h: the character and attribute under the cursor.
uint16_t bios_read_cell(Machine& machine);
// int 10h/0Eh: bell, backspace, carriage return and line feed act; any
// other character is written, the cursor moves on and the screen scrolls
// at the bottom (the new line taking the attribute of the cursor's cell).
void bios_teletype(Machine& machine, uint8_t character);

}  // namespace emu
