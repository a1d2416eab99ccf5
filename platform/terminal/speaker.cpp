/*
 * Answers a tone event with a curses beep, ignoring its contents.
 */
#include "speaker.h"

#include <curses.h>

namespace frontend {

void sound_tone(const emu::ToneEvent&) {
  beep();
}

}  // namespace frontend
