// Helpers for the screen tests: machines per adapter, and reading cells by
// screen position (rows 1-25, columns 1-80) as the drawing calls count them.
#pragma once

#include <cstdint>
#include <string>

#include "bios/cp437.h"
#include "machine.h"
#include "platform/pc.h"

namespace qz5test {

inline emu::MachineConfig adapter_config(emu::Adapter adapter) {
  emu::MachineConfig config;
  config.adapter = adapter;
  return config;
}

// count cells from (row, column) on, running into the next rows, as UTF-8.
inline std::string cells_text(const emu::Machine& machine, unsigned row, unsigned column,
                              unsigned count) {
  std::string bytes;
  unsigned cell = (row - 1) * 80 + (column - 1);
  for (unsigned i = 0; i < count; ++i, ++cell) {
    bytes.push_back(static_cast<char>(machine.video.char_at(cell / 80, cell % 80)));
  }
  return emu::cp437_to_utf8(bytes);
}

inline uint8_t attr_at(const emu::Machine& machine, unsigned row, unsigned column) {
  return machine.video.attr_at(row - 1, column - 1);
}

// Gives every cell of the page its own character and attribute.
inline void fill_pattern(uint16_t segment) {
  for (uint16_t cell = 0; cell < 2000; ++cell) {
    far_write16(segment, static_cast<uint16_t>(cell * 2),
                static_cast<uint16_t>((0x21 + cell % 90) | ((cell % 0x7F + 1) << 8)));
  }
}

}  // namespace qz5test
