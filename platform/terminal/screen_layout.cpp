/*
 * Computes positions from the arguments alone and keeps no state, so the caller passes the
 * previous first row back in each time.
 */
#include "screen_layout.h"

#include <algorithm>
#include <bit>

#include "bios/bios_video.h"

namespace frontend {

namespace {

constexpr int kRows = emu::BiosVideo::ROWS;
constexpr int kColumns = emu::BiosVideo::COLS;

// Moves the view from first as little as it takes to hold rows low to high.
int scroll_over(int first, int shown, int low, int high) {
  if (low < first) return low;
  // With 24 rows shown from row 0, a needed row 24 moves the view to row 1.
  if (high >= first + shown) return high - shown + 1;
  return first;
}

}  // namespace

ScreenOrigin screen_origin(int lines, int columns) {
  const int shown = std::min(lines, kRows);
  const bool status_line = lines > kRows;
  const int used = shown + (status_line ? 1 : 0);
  return {(lines - used) / 2, (columns - kColumns) / 2, status_line, shown};
}

int first_row_in_view(int first, int shown, uint32_t needed, int cursor_row) {
  // Bits above row 24 are dropped so that they cannot stretch the span.
  needed &= (uint32_t{1} << kRows) - 1;
  if (needed != 0) {
    const int low = std::countr_zero(needed);
    const int high = 31 - std::countl_zero(needed);
    if (high - low < shown) {
      first = scroll_over(first, shown, low, high);
    } else if (cursor_row >= 0) {
      first = scroll_over(first, shown, cursor_row, cursor_row);
    }
  }
  return std::clamp(first, 0, kRows - shown);
}

}  // namespace frontend
