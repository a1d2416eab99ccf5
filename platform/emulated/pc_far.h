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
// Copies count bytes of near memory to far memory at segment:offset, which
// the offset's range holds whole (offset + count stays within 65,536). Not a
// byte more is written: short counts take two overlapping moves. The
// compiler's own copy keeps the system's units free of library headers.
inline void far_write_bytes(uint16_t segment, uint16_t offset, const uint8_t* source,
                            uint16_t count) {
  uint8_t* const to = pc_memory + far_linear(segment, offset);
  if (count >= 16) {
    __builtin_memcpy(to, source, count);  // a constant 16 is one move
  } else if (count >= 8) {
    __builtin_memcpy(to, source, 8);
    __builtin_memcpy(to + count - 8, source + count - 8, 8);
  } else if (count >= 4) {
    __builtin_memcpy(to, source, 4);
    __builtin_memcpy(to + count - 4, source + count - 4, 4);
  } else if (count != 0) {
    to[0] = source[0];
    to[count / 2] = source[count / 2];
    to[count - 1] = source[count - 1];
  }
}
// Copies count bytes of far memory at segment:offset, which the offset's
// range holds whole, to near memory.
inline void far_read_bytes(uint16_t segment, uint16_t offset, uint8_t* target, uint16_t count) {
  __builtin_memcpy(target, pc_memory + far_linear(segment, offset), count);
}
