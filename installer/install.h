// The installation run and its screen and dialogue.
#pragma once

#include <cstdint>

constexpr uint16_t WORK_BLOCK_PARAGRAPHS = 4095;

// Carries out the run. Returns -1 only when the setup program cannot be
// started; after the memory error it ends the program itself, with status 0.
int16_t install_run(int argc, const char* const* argv);
void install_message(const char* text, uint16_t colour);
void install_fix_source(char* source);
void install_fix_destination(char* destination);
void install_draw_screen();
void install_dialogue();
