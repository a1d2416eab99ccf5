// Display adapter detection, mode setup and the output routine slots.
//
// The first output operation calls scr_detect, which finds the adapter from
// the BIOS data area and the video ROM and then sets 80-column text mode;
// both happen once per run. No caller initialises the screen explicitly.
#pragma once

#include <cstdint>

enum AdapterKind : uint16_t { ADAPTER_MONO = 0, ADAPTER_CGA = 1, ADAPTER_EGA = 2 };

constexpr uint8_t SCR_CGA_BORDER = 0x01;  // blue, written to the colour-select register
constexpr uint16_t SCR_MONO_SEGMENT = 0xB000;
constexpr uint16_t SCR_COLOUR_SEGMENT = 0xB800;

struct ScreenState {
  uint16_t kind;             // the AdapterKind found
  uint16_t screen_segment;   // B000h or B800h; 0 until detection has run
  uint16_t status_port;      // CRT status register, 0 for none
  uint16_t no_retrace_wait;  // all ones: writes never wait for the retrace
  uint16_t colour_table;     // all ones: the colour table is in force
  uint8_t mode;              // 2 or 3
  uint16_t setup_started;    // all ones once setup has begun
};
extern ScreenState scr_state;

// Slot routines count rows and columns from 0. The vector holds the default
// routines from load on, so it can be called before setup.
struct OutputVector {
  void (*put_chars)(uint16_t row, uint16_t column, uint16_t colour, const char* text,
                    uint16_t count);
  void (*clear_screen)();
  void (*put_attrs)(uint16_t row, uint16_t column, uint8_t attribute, uint16_t count);
  void (*draw_cursor)();
};
extern OutputVector scr_output;

// Detects on the first call (and sets up, once); returns screen_segment.
uint16_t scr_detect();
// Sets the video mode, records it and installs the default slot routines.
void scr_setup();
// A blue border on a CGA; nothing on the other adapters.
void scr_set_border();
