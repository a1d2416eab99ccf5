// Far memory of the emulated PC: segment and offset resolve into one
// 1 MiB real-mode address space (plus the 64 KB that FFFF:xxxx reaches).
#pragma once

#include <cstdint>

// The emulated address space; the current machine sets it.
extern uint8_t* pc_memory;

inline uint32_t far_linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}
inline uint8_t far_read8(uint16_t segment, uint16_t offset) {
  return pc_memory[far_linear(segment, offset)];
}
inline void far_write8(uint16_t segment, uint16_t offset, uint8_t value) {
  pc_memory[far_linear(segment, offset)] = value;
}
inline uint16_t far_read16(uint16_t segment, uint16_t offset) {
  const uint8_t* p = pc_memory + far_linear(segment, offset);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void far_write16(uint16_t segment, uint16_t offset, uint16_t value) {
  uint8_t* p = pc_memory + far_linear(segment, offset);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
