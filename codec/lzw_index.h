// Inside the codec: a direct index from (prefix, suffix) to code beside the
// string table. It mirrors every insertion, so a find through it gives the
// very code the table's chain walk gives; it only skips the walk. The index
// takes 2 MB, so only hosted builds have it; elsewhere a find is the walk.
#pragma once

#include <cstdint>

#include "codec/lzw.h"

#if __STDC_HOSTED__
#define LZW_PAIR_INDEX 1
#else
#define LZW_PAIR_INDEX 0
#endif

#if LZW_PAIR_INDEX
constexpr uint32_t LZW_INDEX_ROWS = LZW_TABLE_SIZE + 1;  // the last row: single bytes
// The code + 1 of each pair the table holds, 0 for none.
extern uint16_t lzw_pair_index[LZW_INDEX_ROWS * 256];

// The cell of a pair, or LZW_INDEX_ROWS * 256 for a prefix that is no code.
inline uint32_t lzw_index_cell(uint16_t prefix, uint8_t suffix) {
  if (prefix == LZW_NO_PREFIX) return LZW_TABLE_SIZE * 256u + suffix;
  if (prefix >= LZW_TABLE_SIZE) return LZW_INDEX_ROWS * 256u;
  return prefix * 256u + suffix;
}
#endif

// The code of a pair, or -1: the same result as lzw_lookup.
inline int16_t lzw_find(uint16_t prefix, uint8_t suffix) {
#if LZW_PAIR_INDEX
  uint32_t cell = lzw_index_cell(prefix, suffix);
  if (cell == LZW_INDEX_ROWS * 256u) return lzw_lookup(prefix, suffix);
  return static_cast<int16_t>(lzw_pair_index[cell] - 1);
#else
  return lzw_lookup(prefix, suffix);
#endif
}
