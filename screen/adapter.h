// Display adapter detection, mode setup and the output routine slots.
#pragma once

#include <cstdint>

enum AdapterKind : uint16_t { ADAPTER_MONO = 0, ADAPTER_CGA = 1, ADAPTER_EGA = 2 };

constexpr uint8_t SCR_CGA_BORDER = 0x01;

struct ScreenState {
  uint16_t kind;
  uint16_t screen_segment;  // B000h or B800h; 0 until detection has run
  uint16_t status_port;     // CRT status register, 0 for none
  uint16_t no_retrace_wait; // all ones: writes never wait for the retrace
  uint16_t colour_table;    // all ones: the colour table is in force
  uint8_t mode;             // 2 or 3
  uint16_t setup_started;
};
extern ScreenState scr_state;

// Slot routines count rows and columns from 0.
struct OutputVector {
  void (*put_chars)(uint16_t row, uint16_t column, uint16_t colour, const char* text,
                    uint16_t count);
  void (*clear_screen)();
  void (*put_attrs)(uint16_t row, uint16_t column, uint8_t attribute, uint16_t count);
  void (*draw_cursor)();
};
extern OutputVector scr_output;

uint16_t scr_detect();
void scr_setup();
void scr_set_border();
