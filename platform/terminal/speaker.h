// The PC speaker's tones on the terminal: its bell.
#pragma once

#include "hardware/ports.h"

namespace frontend {

// Rings the terminal's bell for the tone. A terminal has one sound, so the
// tone's frequency does not change it.
void sound_tone(const emu::ToneEvent& tone);

}  // namespace frontend
