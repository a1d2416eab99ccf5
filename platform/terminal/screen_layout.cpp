#include "screen_layout.h"

#include "bios/bios_video.h"

namespace frontend {

ScreenOrigin screen_origin(int lines, int columns) {
  constexpr int kRows = emu::BiosVideo::ROWS;
  constexpr int kColumns = emu::BiosVideo::COLS;
  const bool status_line = lines > kRows;
  const int used = kRows + (status_line ? 1 : 0);
  return {(lines - used) / 2, (columns - kColumns) / 2, status_line};
}

}  // namespace frontend
