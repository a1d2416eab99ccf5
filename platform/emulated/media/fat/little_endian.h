// The little-endian words of FAT's on-disk structures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

inline uint32_t word_at(const uint8_t* bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8);
}

inline uint32_t long_at(const uint8_t* bytes, size_t at) {
  return word_at(bytes, at) | word_at(bytes, at + 2) << 16;
}

}  // namespace emu
