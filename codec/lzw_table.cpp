// The LZW string table: 4096 slots, each a (prefix, suffix) pair, found by
// hashing the pair to a home slot and following the collision chain.
#include "codec/lzw_index.h"

LzwEntry lzw_table[LZW_TABLE_SIZE];

#if LZW_PAIR_INDEX
uint16_t lzw_pair_index[LZW_INDEX_ROWS * 256];
namespace {
// The index cells set since the last initialisation, to clear them again.
uint32_t filled_cells[LZW_TABLE_SIZE + 256];
uint16_t filled_count;
}  // namespace
#endif

namespace {

// The home slot of a pair: the middle bits of the low half of a square.
inline uint16_t home_slot(uint16_t prefix, uint8_t suffix) {
  uint32_t value = static_cast<uint16_t>(prefix + suffix) | 0x800u;
  uint16_t square = static_cast<uint16_t>(value * value);
  return (square >> 6) & 0xFFF;
}

inline void index_note(uint16_t prefix, uint8_t suffix, uint16_t code) {
#if LZW_PAIR_INDEX
  uint32_t cell = lzw_index_cell(prefix, suffix);
  // The first of two equal pairs is the one a chain walk meets first.
  if (cell == LZW_INDEX_ROWS * 256u || lzw_pair_index[cell] != 0) return;
  if (filled_count == sizeof filled_cells / sizeof filled_cells[0]) return;
  lzw_pair_index[cell] = static_cast<uint16_t>(code + 1);
  filled_cells[filled_count++] = cell;
#else
  (void)prefix;
  (void)suffix;
  (void)code;
#endif
}

inline void index_clear() {
#if LZW_PAIR_INDEX
  while (filled_count > 0) lzw_pair_index[filled_cells[--filled_count]] = 0;
#endif
}

}  // namespace

void lzw_table_init() {
  index_clear();
  for (LzwEntry& entry : lzw_table) entry = LzwEntry{};
  for (uint16_t c = 0; c < 256; ++c) lzw_insert(LZW_NO_PREFIX, static_cast<uint8_t>(c));
  lzw_read_pending = LZW_NO_HALF_BYTE;
  lzw_write_pending = LZW_NO_HALF_BYTE;
}

int16_t lzw_lookup(uint16_t prefix, uint8_t suffix) {
  uint16_t slot = home_slot(prefix, suffix);
  for (;;) {
    const LzwEntry& entry = lzw_table[slot];
    if (entry.prefix == prefix && entry.suffix == suffix) return static_cast<int16_t>(slot);
    if (entry.link == 0) return -1;
    slot = entry.link;
  }
}

void lzw_insert(uint16_t prefix, uint8_t suffix) {
  uint16_t slot = home_slot(prefix, suffix);
  if (lzw_table[slot].used) {
    while (lzw_table[slot].link != 0) slot = lzw_table[slot].link;
    uint16_t last = slot;
    slot = (last + LZW_PROBE_STEP) % LZW_TABLE_SIZE;
    while (lzw_table[slot].used) slot = (slot + 1) % LZW_TABLE_SIZE;
    lzw_table[last].link = slot;
  }
  lzw_table[slot] = LzwEntry{0xFF, 0, prefix, suffix};
  index_note(prefix, suffix, slot);
}
