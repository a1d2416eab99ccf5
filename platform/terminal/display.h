// The emulated screen on the terminal: video memory's characters as their
// code page 437 glyphs, attributes as colours (or the monochrome adapter's
// styles), the hardware cursor, and a status line under the 25 rows when
// the terminal has room for it.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "bios/bios_video.h"

namespace frontend {

class Display {
 public:
  Display(bool monochrome);
  // Draws the screen and the status line and updates the terminal. A
  // terminal smaller than 80 x 25 shows a message instead.
  void draw(const emu::BiosVideo& video, const std::string& status);

 private:
  void draw_cells(const emu::BiosVideo& video);
  void draw_cursor(const emu::BiosVideo& video);
  void draw_too_small();
  short colour_pair(int foreground, int background);

  bool monochrome_;
  int colours_;
  std::map<std::pair<int, int>, short> pairs_;
};

}  // namespace frontend
