// The installer's one screen and its message row.
#include "install.h"
#include "install_state.h"
#include "screen/draw.h"
#include "screen/output.h"
#include "texts.h"

namespace {

constexpr uint16_t MESSAGE_ROW = 22;
constexpr uint16_t MESSAGE_LEFT = 3;
constexpr uint16_t MESSAGE_RIGHT = 78;
constexpr uint16_t MESSAGE_WIDTH = MESSAGE_RIGHT - MESSAGE_LEFT + 1;
constexpr uint16_t CURSOR_STAYS = ' ';

// The installer's colours on a colour display; the monochrome table keeps
// its values.
void set_colours() {
  scr_colour_attrs[COLOUR_INDEX_N] = 0x07;  // light grey on black
  scr_colour_attrs[COLOUR_INDEX_R] = 0x70;  // black on light grey
  scr_colour_attrs[COLOUR_INDEX_H] = 0x0F;  // bright white on black
  scr_colour_attrs[COLOUR_INDEX_U] = 0x17;  // light grey on blue
}

}  // namespace

void install_blank_message_row() {
  scr_fill_row(MESSAGE_ROW, MESSAGE_LEFT, 'N', ' ', MESSAGE_WIDTH);
}

void install_write_message(const char* text, uint16_t colour) {
  scr_center(MESSAGE_ROW, MESSAGE_LEFT, MESSAGE_RIGHT, colour, CURSOR_STAYS, text);
}

void install_message(const char* text, uint16_t colour) {
  install_blank_message_row();
  install_write_message(text, colour);
}

void install_draw_screen() {
  const InstallRun& run = install_state;
  // The first output sets up the text screen.
  scr_write_move(1, 1, 'N', " ");
  set_colours();
  scr_clear();

  scr_box(1, 25, 1, 80, 'H', 'D');
  scr_box(3, 7, 21, 58, 'H', 'S');
  scr_center(5, 22, 57, 'N', CURSOR_STAYS, TEXT_TITLE);
  scr_box(9, 13, 31, 50, 'H', 'S');
  scr_write(11, 33, 'N', TEXT_SOURCE_LABEL);
  scr_write(11, 47, 'N', run.source);
  scr_box(15, 19, 14, 67, 'H', 'S');
  scr_write(17, 16, 'N', TEXT_DESTINATION_LABEL);
  scr_write(17, 34, 'N', run.destination);
  scr_box(21, 23, 2, 79, 'H', 'S');
  scr_center(24, 2, 79, 'N', CURSOR_STAYS, TEXT_NOTICE);
}
