// The register file handed to a software interrupt and read back after it.
#pragma once

#include <cstdint>

struct Registers {
  uint16_t ax, bx, cx, dx, si, di, ds, es;
  uint16_t flags;  // after the call
};

constexpr uint16_t FLAG_CARRY = 0x0001;
constexpr uint16_t FLAG_ZERO = 0x0040;

inline uint8_t high(uint16_t word) {
  return static_cast<uint8_t>(word >> 8);
}
inline uint8_t low(uint16_t word) {
  return static_cast<uint8_t>(word);
}
inline uint16_t pair(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((high << 8) | low);
}

// The calls, in interrupt.S. Each keeps every register of the caller. The
// DOS call loads DS and ES from the record and keeps SS:SP in the code
// segment across the call, as a program start (4Bh) may lose them. The
// guarded video call keeps SP in a static word and restores it right after
// the interrupt.
extern "C" void int21(Registers* r);
extern "C" void int10(Registers* r);
extern "C" void int10_unguarded(Registers* r);
extern "C" void int16(Registers* r);
