// How one character cell's attribute byte looks on a terminal.
#pragma once

#include <cstdint>

namespace frontend {

struct CellStyle {
  int foreground = 7;  // terminal colour numbers (0 black, 1 red, ... 7 white, +8 bright)
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// A colour adapter's attribute (foreground in bits 0-3, background in bits
// 4-6, blink in bit 7) on a terminal of `colours` colours: with 16 or more
// the bright foregrounds are colours 8-15, with fewer they are bold.
CellStyle colour_cell_style(uint8_t attribute, int colours);

// The monochrome adapter's reading of the same byte: underline (foreground
// 1 on black), reverse (black on white), invisible (black on black),
// intensity from bit 3 and blink from bit 7, all in grey on black.
CellStyle mono_cell_style(uint8_t attribute);

}  // namespace frontend
