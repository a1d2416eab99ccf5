// Inside the codec: a small hashed index from (prefix, suffix) to code
// beside the string table. It mirrors every insertion, so a find through it
// gives the very code the table's chain walk gives; it only skips the walk.
// Only hosted builds have it; elsewhere a find is the walk itself.
#pragma once

#include <cstdint>

#include "codec/lzw.h"

#if __STDC_HOSTED__
#define LZW_PAIR_INDEX 1
#else
#define LZW_PAIR_INDEX 0
#endif

// The single bytes' codes, set by the table's initialisation.
extern uint16_t lzw_byte_code[256];

#if LZW_PAIR_INDEX
// Open addressing over 16384 cells, each (prefix << 8 | suffix) << 12 | code;
// 0 marks a free cell (the pair (0, 0) never has the code 0).
constexpr uint32_t LZW_INDEX_CELLS = 16384;
extern uint32_t lzw_pair_index[LZW_INDEX_CELLS];

inline uint32_t lzw_index_home(uint32_t key) {
  return (key * 2654435761u) >> 18;
}
#endif

// The code of a pair, or -1: the same result as lzw_lookup.
inline int16_t lzw_find(uint16_t prefix, uint8_t suffix) {
  if (prefix == LZW_NO_PREFIX) return static_cast<int16_t>(lzw_byte_code[suffix]);
#if LZW_PAIR_INDEX
  if (prefix >= LZW_TABLE_SIZE) return lzw_lookup(prefix, suffix);
  const uint32_t key = static_cast<uint32_t>(prefix) << 8 | suffix;
  for (uint32_t cell = lzw_index_home(key);; cell = (cell + 1) % LZW_INDEX_CELLS) {
    const uint32_t entry = lzw_pair_index[cell];
    if (entry == 0) return -1;
    if (entry >> 12 == key) return static_cast<int16_t>(entry & 0xFFF);
  }
#else
  return lzw_lookup(prefix, suffix);
#endif
}
