// Far memory on a real PC: each access loads FS with the segment and reads or
// writes through it. The compiled code never uses FS itself, and DS, ES and
// SS stay on the program's data segment, as the compiler expects.
#pragma once

#include <cstdint>

inline uint32_t far_linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}
inline uint8_t far_read8(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset)));
  return value;
}
inline void far_write8(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value));
}
inline uint16_t far_read16(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0"
               : "=r"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset)));
  return value;
}
inline void far_write16(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value));
}
