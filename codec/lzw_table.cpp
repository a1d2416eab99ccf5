// The LZW string table: 4096 slots, each a (prefix, suffix) pair, found by
// hashing the pair to a home slot and following the collision chain.
#include "codec/lzw_index.h"

LzwEntry lzw_table[LZW_TABLE_SIZE];

uint16_t lzw_byte_code[256];

#if LZW_PAIR_INDEX
uint32_t lzw_pair_index[LZW_INDEX_CELLS];
namespace {
// The index cells set since the last initialisation, to clear them again.
uint16_t filled_cells[LZW_TABLE_SIZE];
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
  if (prefix == LZW_NO_PREFIX) {
    lzw_byte_code[suffix] = code;
    return;
  }
#if LZW_PAIR_INDEX
  // The first of two equal pairs is the one a chain walk meets first.
  if (prefix >= LZW_TABLE_SIZE || lzw_find(prefix, suffix) >= 0) return;
  if (filled_count == LZW_TABLE_SIZE) return;
  const uint32_t key = static_cast<uint32_t>(prefix) << 8 | suffix;
  uint32_t cell = lzw_index_home(key);
  while (lzw_pair_index[cell] != 0) cell = (cell + 1) % LZW_INDEX_CELLS;
  lzw_pair_index[cell] = key << 12 | code;
  filled_cells[filled_count++] = static_cast<uint16_t>(cell);
#else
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
