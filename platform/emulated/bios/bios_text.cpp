/*
 * Changes the text cells in video memory the way the BIOS text calls do. Each function finds its
 * cells through the segment of the current mode and takes the cursor from the BIOS data area. The
 * teletype uses the scroll when the cursor leaves the last row, and is the one function here that
 * moves the cursor.
 */
#include "bios/bios_text.h"

#include <algorithm>

#include "machine.h"

namespace emu {

namespace {

constexpr unsigned kRows = BiosVideo::ROWS;
constexpr unsigned kCols = BiosVideo::COLS;

// Does no range check, so callers limit row and column first. The character byte comes first, then
// its attribute.
uint8_t* cell(Machine& machine, unsigned row, unsigned column) {
  return &machine.memory.at(machine.video.active_segment(),
                            static_cast<uint16_t>((row * kCols + column) * 2));
}

}  // namespace

void bios_scroll(Machine& machine, TextWindow window, uint8_t lines, bool up, uint8_t attribute) {
  const unsigned bottom = std::min<unsigned>(window.bottom, kRows - 1);
  const unsigned right = std::min<unsigned>(window.right, kCols - 1);
  if (window.top > bottom || window.left > right) return;
  const unsigned height = bottom - window.top + 1;
  const unsigned width = right - window.left + 1;
  // Zero lines, or more than the window has, blank it all.
  const unsigned shift = (lines == 0 || lines > height) ? height : lines;
  for (unsigned i = 0; i < height; ++i) {
    // Work starts at the edge the text moves towards, so each row is copied before it is
    // overwritten. Scrolling rows 5 to 10 up by 2 copies 7 to 10 onto 5 to 8, then blanks 9 and
    // 10.
    const unsigned row = up ? window.top + i : bottom - i;
    uint8_t* target = cell(machine, row, window.left);
    if (i + shift < height) {
      const unsigned from = up ? row + shift : row - shift;
      std::copy_n(cell(machine, from, window.left), width * 2, target);
    } else {
      for (unsigned c = 0; c < width; ++c) {
        target[c * 2] = ' ';
        target[c * 2 + 1] = attribute;
      }
    }
  }
}

void bios_write_cells(Machine& machine, uint8_t character, uint8_t attribute, uint16_t count,
                      bool keep_attribute) {
  const CursorState cursor = machine.video.cursor();
  unsigned at = std::min<unsigned>(cursor.row, kRows - 1) * kCols + cursor.column;
  // Runs on into following rows but stops at the screen's end: from row 24, column 78, a count of
  // 5 writes two cells.
  for (uint16_t i = 0; i < count && at < kRows * kCols; ++i, ++at) {
    uint8_t* target = cell(machine, at / kCols, at % kCols);
    target[0] = character;
    if (!keep_attribute) target[1] = attribute;
  }
}

uint16_t bios_read_cell(Machine& machine) {
  const CursorState cursor = machine.video.cursor();
  const uint8_t* at = cell(machine, std::min<unsigned>(cursor.row, kRows - 1),
                           std::min<unsigned>(cursor.column, kCols - 1));
  // A white-on-black 'A' reads as 0741h.
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

void bios_teletype(Machine& machine, uint8_t character) {
  const CursorState cursor = machine.video.cursor();
  unsigned row = std::min<unsigned>(cursor.row, kRows - 1);
  unsigned column = std::min<unsigned>(cursor.column, kCols - 1);
  switch (character) {
    case 0x07:  // the bell: this PC's speaker sounds only through its ports
      return;
    case 0x08:
      if (column > 0) --column;
      break;
    case 0x0D:
      column = 0;
      break;
    case 0x0A:
      ++row;
      break;
    default:
      cell(machine, row, column)[0] = character;
      if (++column == kCols) {
        column = 0;
        ++row;
      }
  }
  if (row == kRows) {
    // The row goes back on screen before its cell is read, and the attribute is read before the
    // scroll overwrites that cell.
    row = kRows - 1;
    const uint8_t attribute = cell(machine, row, column)[1];
    bios_scroll(machine, {0, 0, kRows - 1, kCols - 1}, 1, true, attribute);
  }
  // Straight into the BIOS data area: the video call log is for the
  // system's own cursor calls, and a program may print a great deal.
  machine.memory.at(BiosVideo::BIOS_DATA, BiosVideo::CURSOR_POSITIONS) = static_cast<uint8_t>(column);
  // Column first, then row, the order BiosVideo::cursor() reads.
  machine.memory.at(BiosVideo::BIOS_DATA, BiosVideo::CURSOR_POSITIONS + 1) = static_cast<uint8_t>(row);
}

}  // namespace emu
