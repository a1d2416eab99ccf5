// The LZW string table: 4096 slots, each a (prefix, suffix) pair, found by
// hashing the pair to a home slot and following the collision chain.
#include "codec/lzw.h"

LzwEntry lzw_table[LZW_TABLE_SIZE];

namespace {

// The home slot of a pair: bits 6 to 15 of the low half of a square.
uint16_t home_slot(uint16_t prefix, uint8_t suffix) {
  const uint16_t value = static_cast<uint16_t>(prefix + suffix) | 0x800u;
  const auto square = static_cast<uint16_t>(uint32_t(value) * value);
  return (square >> 6) & 0xFFF;
}

}  // namespace

void lzw_table_init() {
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

uint16_t lzw_insert(uint16_t prefix, uint8_t suffix) {
  uint16_t slot = home_slot(prefix, suffix);
  if (lzw_table[slot].used) {
    while (lzw_table[slot].link != 0) slot = lzw_table[slot].link;
    const uint16_t last = slot;
    slot = (last + LZW_PROBE_STEP) % LZW_TABLE_SIZE;
    while (lzw_table[slot].used) slot = (slot + 1) % LZW_TABLE_SIZE;
    lzw_table[last].link = slot;
  }
  lzw_table[slot] = LzwEntry{0xFF, 0, prefix, suffix};
  return slot;
}
