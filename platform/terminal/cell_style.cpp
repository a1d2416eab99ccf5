#include "cell_style.h"

namespace frontend {

namespace {

// The PC's colour order (black, blue, green, cyan, red, magenta, brown,
// grey) in the terminal's (black, red, green, yellow, blue, magenta, cyan,
// white).
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

CellStyle colour_cell_style(uint8_t attribute, int colours) {
  CellStyle style;
  const bool bright = (attribute & 0x08) != 0;
  style.foreground = kTerminalColour[attribute & 0x07];
  if (bright && colours >= 16) {
    style.foreground += 8;
  } else {
    style.bold = bright;
  }
  style.background = kTerminalColour[(attribute >> 4) & 0x07];
  style.blink = (attribute & 0x80) != 0;
  return style;
}

CellStyle mono_cell_style(uint8_t attribute) {
  CellStyle style;
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  style.bold = (attribute & 0x08) != 0;
  style.blink = (attribute & 0x80) != 0;
  if (background == 7 && foreground == 0) {
    style.reverse = true;
  } else if (foreground == 0 && background == 0) {
    style.invisible = true;
  } else if (foreground == 1 && background == 0) {
    style.underline = true;
  }
  return style;
}

}  // namespace frontend
