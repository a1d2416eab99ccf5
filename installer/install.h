// The installation run and its screen and dialogue.
#pragma once

#include <cstdint>

constexpr uint16_t WORK_BLOCK_PARAGRAPHS = 4095;

// Carries out the run. Returns -1 only when the setup program cannot be
// started; after the memory error it ends the program itself, with status 0.
int16_t install_run(int argc, const char* const* argv);
// Blanks the message row (row 22, columns 3 to 78) and centres text on it.
void install_message(const char* text, uint16_t colour);
// A source drive not starting with A or B (either case) starts with A.
void install_fix_source(char* source);
// A destination not on C: to F: goes to C:, and a missing ':' is put after
// the drive letter. The buffer needs room for one more character.
void install_fix_destination(char* destination);
void install_draw_screen();
void install_dialogue();
